/*
 * Runs one recording visit on the main thread. reserveRecordingFile picks the path: a fresh dated
 * name, or the continued file after a background pass that takes its backup and reads its length.
 * recordedInto records the file a new recording actually landed in, and startSession seeds the
 * clock. The clock is a one-shot timer rescheduled at each whole second of recorded time;
 * recordedBeforeTimer_ plus the span since timerStartedAt_ gives the recorded seconds, and
 * StoppedTime trims stopped time. save copies the recorded file into iCloud when that setting is
 * on, and discard removes the new file or restores the continued one from its backup.
 */
#include "recording/RecordingViewModel.h"

#include "platform/audio/MediaDecoder.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/ConcurrentPerform.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/kits/ICloud.h"
#include "shared/DocumentsLayout.h"
#include "shared/SettingsKeys.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <optional>

namespace {

constexpr const char* recordingExtension = ".mp3";
// A tick lands on a whole second of recorded time up to the clock's rounding.
constexpr double wholeSecondSlack = 1e-6;

// Gives NaN rather than an empty optional when the decoder finds no length, so callers test the
// value with isfinite.
double durationOfFile(const std::string& path) {
    const auto seconds = MediaDecoder::measureDuration(path);
    return seconds ? *seconds : std::nan("");
}

// NaN or an infinite value gives 0, and truncation drops the part second: 61.9 gives 61.
std::int64_t wholeSeconds(double seconds) {
    return std::isfinite(seconds) ? static_cast<std::int64_t>(std::trunc(seconds)) : 0;
}

// Hours are not wrapped at 24 and each field has at least two digits: 3725 gives "01:02:05", and
// 90000 gives "25:00:00".
std::string clockText(std::int64_t seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60), static_cast<long long>(seconds % 60));
    return text;
}

} // namespace

// Stops a pending tick so the timer does not fire after the model is destroyed.
RecordingViewModel::~RecordingViewModel() {
    if (elapsedTimer) elapsedTimer->invalidate();
}

std::string RecordingViewModel::makeFileName() {
    NSDateFormatter formatter;
    formatter.dateFormat = "dd_MM_yyyy_HH_mm_ss";
    // Two recordings begun in the same second get the same name here; reserveRecordingFile then
    // picks a free variant of it.
    return formatter.stringFromDate(std::chrono::system_clock::now());
}

bool RecordingViewModel::isContinuable(const std::string& path) {
    std::error_code error;
    // symlink_status does not follow a link, so a link to an mp3 is refused. The error_code
    // overload means a missing path gives a non-regular type and false, not an exception.
    return std::filesystem::symlink_status(path, error).type() == std::filesystem::file_type::regular &&
           lowercased(pathExtension(path)) == "mp3";
}

std::string RecordingViewModel::reserveRecordingFile(
    std::function<void(const std::string& path, double continuedDuration)> ready) {
    ASSERT_MAIN_THREAD();
    // A file made under an earlier reservation is forgotten here, so a later discard will not
    // remove it.
    madeFile_.reset();
    if (isContRecord) {
        // Cleared before the background read, so until ready runs, continuedFile() is none and a
        // startSession call would start the clock at 0.
        backupBeforeVisit_.reset();
        secondsBeforeVisit_ = 0;
        std::weak_ptr<RecordingViewModel> weakSelf = weak_from_this();
        // The path is captured by value, so changing contFileName meanwhile does not change what
        // is read. Only a weak reference goes along, so the background work does not keep the
        // model alive.
        DispatchQueue::global(QualityOfService::userInitiated).async([weakSelf, path = contFileName, ready] {
            std::optional<Result<ContinuedFileBackup>> taken;
            double duration = std::nan("");
            // A header that states the file truly gives its layout and its length from its first frame and
            // its tail; otherwise the backup reads the file's frames and the duration its packets, each
            // read on a core of its own.
            auto stated = Mp3FileLayout::readFromHeader(path);
            if (stated && *stated && (*stated)->statedSeconds) {
                taken.emplace(ContinuedFileBackup::take(path, **stated));
                duration = *(*stated)->statedSeconds;
            } else {
                // Index 0 takes the backup and index 1 reads the duration. Each writes its own
                // variable, and the code below expects taken to be filled once this call returns.
                concurrentPerform(2, [&](std::size_t read) {
                    if (read == 0)
                        taken.emplace(ContinuedFileBackup::take(path));
                    else
                        duration = durationOfFile(path);
                });
            }
            // The move-only result is moved into a shared_ptr so the main-queue closure carries it
            // by pointer.
            auto backup = std::make_shared<Result<ContinuedFileBackup>>(std::move(*taken));
            DispatchQueue::main().async([weakSelf, path, backup, duration, ready] {
                auto self = weakSelf.lock();
                // If the model is gone, nothing is stored and ready is not called.
                if (!self) return;
                if (!*backup) consoleLog(backup->error().localizedDescription);
                // A failed backup leaves backupBeforeVisit_ empty. A later discard then leaves the
                // continued file untouched, and save reads it by path.
                self->backupBeforeVisit_ = *backup ? std::optional(std::move(**backup)) : std::nullopt;
                self->secondsBeforeVisit_ = wholeSeconds(duration);
                if (ready) ready(path, duration);
            });
        });
        return contFileName;
    }
    backupBeforeVisit_.reset();
    const std::string name = makeFileName() + recordingExtension;
    // The dated name is used if it is free; otherwise a "_" variant is tried. If no free name is
    // found, the miss is logged and a "_new" name is used without a check.
    const auto path = freePathInFolder(documentsPath(), name, "_");
    if (!path) consoleLog("No free name for a new recording beside " + name);
    const std::string wished = path.value_or(
        stringByAppendingPathComponent(documentsPath(), makeFileName() + "_new" + recordingExtension));
    // A new file has no length to read, so ready runs here with NaN, before this method returns.
    if (ready) ready(wished, std::nan(""));
    return wished;
}

void RecordingViewModel::recordedInto(const IdentifiedFile& file) {
    ASSERT_MAIN_THREAD();
    // A continued recording is tracked through its backup, so reports about it are ignored here.
    if (isContRecord) return;
    madeFile_ = file;
    const std::string& path = file.path();
    // The name callback fires only when the engine's file differs from the path already shown.
    if (path == fileToRecord) return;
    fileToRecord = path;
    if (onFileNameChanged) onFileNameChanged(lastPathComponent(path));
}

void RecordingViewModel::startSession(const std::string& path) {
    ASSERT_MAIN_THREAD();
    fileToRecord = path;
    secondStart = isContRecord ? secondsBeforeVisit_ : 0;
    // Resetting the recorded time lets a second session on the same model start from zero.
    recordedBeforeTimer_ = 0;
    timerStartedAt_.reset();
    stoppedTime_ = {};
    if (onFileNameChanged) onFileNameChanged(lastPathComponent(path));
    // A continued recording shows its length at once, not a zero clock until the first tick.
    if (isContRecord && onElapsedTimeChanged) onElapsedTimeChanged(clockText(secondStart));
    startTimer();
}

void RecordingViewModel::startTimer() {
    ASSERT_MAIN_THREAD();
    // stopTimer first adds the running span to recordedBeforeTimer_, so a restart never loses
    // recorded time.
    stopTimer();
    timerStartedAt_ = RunLoop::main().now();
    stoppedTime_.begin();
    scheduleTick();
}

double RecordingViewModel::recordedSeconds() const {
    // 3.4 s counted before this run plus 1.2 s into it gives 4.6.
    return recordedBeforeTimer_ + (timerStartedAt_ ? RunLoop::main().now() - *timerStartedAt_ : 0);
}

void RecordingViewModel::scheduleTick() {
    const double recorded = recordedSeconds();
    // With 4.6 recorded, the next tick is at 5, due in 0.4 s. A tick that arrives at 4.9999996
    // counts as 5 because of the slack, so the next one is at 6, not another tick 4e-7 s later.
    const double nextSecond = std::floor(recorded + wholeSecondSlack) + 1;
    // Kept so leaveOutStoppedTime can measure how late the tick or pause came.
    nextTickAt_ = RunLoop::main().now() + (nextSecond - recorded);
    elapsedTimer = NSTimer::scheduledTimerWithTimeInterval(nextSecond - recorded, weak_from_this(),
                                                           &RecordingViewModel::tickTimer, false);
}

void RecordingViewModel::leaveOutStoppedTime() {
    if (!timerStartedAt_) return;
    // What passed after the tick fell due is time in which nothing was captured when the process was
    // stopped (a tick is never more than a second away); StoppedTime tells that from a busy main thread.
    const double now = RunLoop::main().now();
    // settle's result can be negative when held time is given back, and subtracting it then adds
    // that time. A tick 0.3 s late has 0.3 s left out and held.
    recordedBeforeTimer_ -= stoppedTime_.settle(now > nextTickAt_ ? now - nextTickAt_ : 0);
}

void RecordingViewModel::tickTimer(NSTimer&) {
    leaveOutStoppedTime();
    secondStart = (isContRecord ? secondsBeforeVisit_ : 0) +
                  static_cast<std::int64_t>(std::floor(recordedSeconds() + wholeSecondSlack));
    if (onElapsedTimeChanged) onElapsedTimeChanged(clockText(secondStart));
    scheduleTick();
}

void RecordingViewModel::stopTimer() {
    // Stopped time is trimmed before the total is frozen, and timerStartedAt_ is cleared after, so
    // recordedSeconds stops growing at that value.
    leaveOutStoppedTime();
    if (elapsedTimer) elapsedTimer->invalidate();
    elapsedTimer.reset();
    recordedBeforeTimer_ = recordedSeconds();
    timerStartedAt_.reset();
}

double RecordingViewModel::continuedFileDuration() const {
    return contFileName.empty() ? std::nan("") : durationOfFile(contFileName);
}

std::int64_t RecordingViewModel::continuedFileSeconds() const {
    return wholeSeconds(continuedFileDuration());
}

void RecordingViewModel::save(const std::optional<Error>& recordingError, std::function<void()> completion) {
    ASSERT_MAIN_THREAD();
    // Captures completion by reference. Every path that uses it calls it before save returns.
    const auto complete = [&completion] {
        if (completion) completion();
    };
    if (recordingError) {
        if (onError) onError("Failed to write the recording: " + recordingError->localizedDescription);
        complete();
        return;
    }
    // With the setting off, the recording counts as saved without any copy.
    if (!NSUserDefaults::standardUserDefaults().boolForKey(SettingsKey::iCloudSync)) {
        if (onSaveCompleted) onSaveCompleted();
        complete();
        return;
    }
    // The copy is of the file this visit recorded into, never of one another program put at its name.
    const auto recorded = isContRecord ? continuedFile() : madeFile_;
    // Without a known file, the descriptor is empty and not open, so the file is read by path. A
    // failed open becomes the read's error.
    auto opened = recorded ? recorded->openItself(O_RDONLY, isContRecord ? "continued" : "recorded")
                           : Result<FileDescriptor>(FileDescriptor());
    auto contents = !opened            ? Result<std::string>(opened.error())
                    : opened->isOpen() ? readOpenFile(opened->get(), fileToRecord)
                                       : readWholeFile(fileToRecord);
    if (!contents) {
        if (onError) onError("Failed to read recorded file: " + contents.error().localizedDescription);
        complete();
        return;
    }
    std::weak_ptr<RecordingViewModel> weakSelf = weak_from_this();
    // The iCloud copy keeps the recorded file's name. After an iCloud error, onSaveCompleted still
    // runs if the model exists; completion runs in every case.
    ICloud::sharedCloud().saveAndCloseDocumentWithName(
        lastPathComponent(fileToRecord), dataFromString(*contents),
        [weakSelf, completion](std::optional<ICloudDocument>, std::optional<Data>,
                               std::optional<Error> error) {
            auto self = weakSelf.lock();
            if (error && self && self->onError) self->onError(error->localizedDescription);
            if (self && self->onSaveCompleted) self->onSaveCompleted();
            if (completion) completion();
        });
}

void RecordingViewModel::discard() {
    ASSERT_MAIN_THREAD();
    // The clock stops even when there is no file to undo.
    stopTimer();
    // With no path, nothing was recorded, so nothing is removed or restored.
    if (fileToRecord.empty()) return;
    if (!isContRecord) {
        // Only a file reported through recordedInto is removed. The outcome or the error goes to
        // the console.
        if (madeFile_) {
            auto removed = madeFile_->remove("recorded");
            consoleLog(removed ? *removed : removed.error().localizedDescription);
        }
        madeFile_.reset();
        return;
    }
    // A recording whose state could not be kept is left as it is rather than lost. What became of the file
    // is told either way: another program may have deleted or replaced it meanwhile.
    if (backupBeforeVisit_) {
        // Without a backup, the continued file is left as it is.
        auto restored = backupBeforeVisit_->restore();
        consoleLog(restored ? *restored : restored.error().localizedDescription);
    }
}
