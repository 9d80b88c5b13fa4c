#include "support/ICloudTestSupport.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

namespace {
constexpr double completionTimeoutSeconds = 10;

template <class Outcome, class Start> Outcome awaitCompletion(Start start) {
    std::optional<Outcome> outcome;
    bool onMainThread = false;
    start([&](Outcome value) {
        onMainThread = RunLoop::main().isMainThread();
        outcome = std::move(value);
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome.has_value(); }, completionTimeoutSeconds));
    EXPECT_TRUE(!outcome || onMainThread) << "a completion ran off the main thread";
    return outcome.value_or(Outcome{});
}
} // namespace

ICloudDocumentResult saveDocument(ICloud& cloud, const std::string& name, const Data& contents) {
    return awaitCompletion<ICloudDocumentResult>([&](auto done) {
        cloud.saveAndCloseDocumentWithName(name, contents, [done](auto document, auto data, auto error) {
            done(ICloudDocumentResult{document, data, error});
        });
    });
}

ICloudDocumentResult fetchDocument(ICloud& cloud, const std::string& name) {
    return awaitCompletion<ICloudDocumentResult>([&](auto done) {
        cloud.retrieveCloudDocumentWithName(name, [done](auto document, auto data, auto error) {
            done(ICloudDocumentResult{document, data, error});
        });
    });
}

std::optional<Error> renameDocument(ICloud& cloud, const std::string& name, const std::string& newName) {
    return awaitCompletion<std::optional<Error>>(
        [&](auto done) { cloud.renameOriginalDocument(name, newName, [done](auto error) { done(error); }); });
}

std::optional<Error> deleteDocument(ICloud& cloud, const std::string& name) {
    return awaitCompletion<std::optional<Error>>(
        [&](auto done) { cloud.deleteDocumentWithName(name, [done](auto error) { done(error); }); });
}

void RecordingICloudDelegate::noteThread() {
    if (!RunLoop::main().isMainThread()) everyCallOnMainThread_ = false;
}

void RecordingICloudDelegate::iCloudDidFinishInitializing(const std::string&, const URL&) {
    std::lock_guard lock(mutex_);
    noteThread();
    ++setUpFinished_;
}

void RecordingICloudDelegate::iCloudAvailabilityDidChange(bool available, const std::string&, const URL&) {
    std::lock_guard lock(mutex_);
    noteThread();
    availability_.push_back(available);
}

void RecordingICloudDelegate::iCloudFilesDidChange(const std::vector<URL>& files,
                                                   const std::vector<std::string>& newFileNames) {
    std::lock_guard lock(mutex_);
    noteThread();
    fileChanges_.push_back({files, newFileNames});
}

int RecordingICloudDelegate::setUpFinishedCount() const {
    std::lock_guard lock(mutex_);
    return setUpFinished_;
}

std::vector<bool> RecordingICloudDelegate::availabilityChanges() const {
    std::lock_guard lock(mutex_);
    return availability_;
}

std::vector<RecordingICloudDelegate::FileChange> RecordingICloudDelegate::fileChanges() const {
    std::lock_guard lock(mutex_);
    return fileChanges_;
}

bool RecordingICloudDelegate::everyCallOnMainThread() const {
    std::lock_guard lock(mutex_);
    return everyCallOnMainThread_;
}
