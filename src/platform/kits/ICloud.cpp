#include "platform/kits/ICloud.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/foundation/Shared.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Unfinished saves live here, inside the container so that the last rename stays on one file system.
constexpr const char* stagingFolderName = ".saving";

std::string ubiquityToken() {
    return "local-" + std::to_string(::getuid());
}

Error noDocument(const std::string& name) {
    return Error{"No iCloud document named \"" + name + "\"", ENOENT};
}

ICloudDocument documentAt(const std::string& path) {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
    return ICloudDocument{URL::fileURLWithPath(path),
                          attributes ? attributes->modificationDate : std::nullopt};
}

// Completions run on the main queue; an empty one is not called.
template <class Contents>
void deliver(const ICloud::DocumentCompletion& completion, Result<Contents> result) {
    if (!completion) return;
    DispatchQueue::main().async([completion, result = std::move(result)] {
        if (result)
            completion(result->document, result->data, std::nullopt);
        else
            completion(std::nullopt, std::nullopt, result.error());
    });
}

void deliver(const ICloud::ErrorCompletion& completion, const Result<void>& result) {
    if (!completion) return;
    std::optional<Error> error = result ? std::nullopt : std::optional<Error>(result.error());
    DispatchQueue::main().async([completion, error] { completion(error); });
}

bool isRegularFile(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}
} // namespace

ICloud& ICloud::sharedCloud() {
    static Shared<ICloud> cloud(ApplicationHome::iCloudContainerPath());
    return *cloud;
}

ICloud::ICloud(std::string containerPath) : containerPath_(std::move(containerPath)) {
    worker_.name = "iCloud";
    worker_.setMaxConcurrentOperationCount(1);
}

void ICloud::setDelegate(std::weak_ptr<ICloudDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void ICloud::setVerboseLogging(bool enabled) {
    std::lock_guard lock(mutex_);
    verboseLogging_ = enabled;
}

void ICloud::log(const std::string& line) const {
    bool verbose = false;
    {
        std::lock_guard lock(mutex_);
        verbose = verboseLogging_;
    }
    if (verbose) consoleLog("iCloud: " + line);
}

URL ICloud::containerURL() const {
    return URL::fileURLWithPath(containerPath_, true);
}

std::string ICloud::stagingPath() const {
    return containerPath_ + "/" + stagingFolderName;
}

Result<std::string> ICloud::documentPath(const std::string& name) const {
    auto path = safeJoin(containerPath_, name);
    if (!path || name.front() == '.') return Error{"\"" + name + "\" is not a valid document name", EINVAL};
    return *path;
}

Result<void> ICloud::prepareContainer() const {
    auto& files = NSFileManager::defaultManager();
    if (auto made = files.createDirectoryAtPath(stagingPath(), true); !made) return made;
    if (!checkCloudAvailability()) return Error{"iCloud is not available", EACCES};
    return {};
}

bool ICloud::checkCloudAvailability() const {
    struct stat status {};
    return ::stat(containerPath_.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           ::access(containerPath_.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::vector<URL>> ICloud::getListOfCloudFiles() const {
    auto names = NSFileManager::defaultManager().contentsOfDirectoryAtPath(containerPath_);
    if (!names) return std::nullopt;
    std::sort(names->begin(), names->end());
    std::vector<URL> files;
    for (const auto& name : *names) {
        const std::string path = containerPath_ + "/" + name;
        if (name.front() != '.' && isRegularFile(path)) files.push_back(URL::fileURLWithPath(path));
    }
    return files;
}

void ICloud::setupiCloudDocumentSync() {
    worker_.addOperationWithBlock([this] {
        if (auto prepared = prepareContainer(); prepared) {
            // Saves cut off by the end of an earlier run leave their temporary files behind.
            auto leftovers = NSFileManager::defaultManager().contentsOfDirectoryAtPath(stagingPath());
            for (const auto& name : leftovers ? *leftovers : std::vector<std::string>{})
                (void)NSFileManager::defaultManager().removeItemAtPath(stagingPath() + "/" +
                                                                       name); // best effort
        } else {
            log("the container cannot be used: " + prepared.error().localizedDescription);
        }
        reportAvailability(checkCloudAvailability(), true);
    });
}

void ICloud::updateFiles() {
    worker_.addOperationWithBlock([this] {
        const bool available = checkCloudAvailability();
        bool changed = false;
        {
            std::lock_guard lock(mutex_);
            changed = reportedAvailability_ != available;
        }
        if (changed) reportAvailability(available, false);
        log("refreshing the list of documents");
        reportFiles();
    });
}

void ICloud::reportAvailability(bool available, bool setUpFinished) {
    std::weak_ptr<ICloudDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        reportedAvailability_ = available;
        delegate = delegate_;
    }
    log(available ? "available" : "not available");
    DispatchQueue::main().async(
        [delegate, available, setUpFinished, token = ubiquityToken(), container = containerURL()] {
            auto receiver = delegate.lock();
            if (!receiver) return;
            receiver->iCloudAvailabilityDidChange(available, token, container);
            if (available && setUpFinished) receiver->iCloudDidFinishInitializing(token, container);
        });
}

void ICloud::reportFiles() {
    auto files = getListOfCloudFiles().value_or(std::vector<URL>{});
    std::vector<std::string> newNames;
    std::weak_ptr<ICloudDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        std::set<std::string> names;
        for (const auto& file : files) {
            names.insert(file.lastPathComponent());
            if (!reportedNames_.count(file.lastPathComponent())) newNames.push_back(file.lastPathComponent());
        }
        reportedNames_ = std::move(names);
        delegate = delegate_;
    }
    DispatchQueue::main().async([delegate, files = std::move(files), newNames = std::move(newNames)] {
        if (auto receiver = delegate.lock()) receiver->iCloudFilesDidChange(files, newNames);
    });
}

void ICloud::retrieveCloudDocumentWithName(const std::string& name, DocumentCompletion completion) {
    worker_.addOperationWithBlock([this, name, completion = std::move(completion)] {
        auto read = readDocument(name);
        log(read ? "fetched " + name : read.error().localizedDescription);
        deliver(completion, std::move(read));
    });
}

void ICloud::saveAndCloseDocumentWithName(const std::string& name, Data content,
                                          DocumentCompletion completion) {
    worker_.addOperationWithBlock(
        [this, name, content = std::move(content), completion = std::move(completion)] {
            auto saved = writeDocument(name, content);
            log(saved ? "saved " + name : saved.error().localizedDescription);
            const bool changed = saved.ok();
            deliver(completion, std::move(saved));
            if (changed) reportFiles();
        });
}

void ICloud::renameOriginalDocument(const std::string& name, const std::string& newName,
                                    ErrorCompletion completion) {
    worker_.addOperationWithBlock([this, name, newName, completion = std::move(completion)] {
        auto renamed = moveDocument(name, newName);
        log(renamed ? "renamed " + name + " to " + newName : renamed.error().localizedDescription);
        deliver(completion, renamed);
        if (renamed) reportFiles();
    });
}

void ICloud::deleteDocumentWithName(const std::string& name, ErrorCompletion completion) {
    worker_.addOperationWithBlock([this, name, completion = std::move(completion)] {
        auto removed = removeDocument(name);
        log(removed ? "deleted " + name : removed.error().localizedDescription);
        deliver(completion, removed);
        if (removed) reportFiles();
    });
}

Result<ICloud::DocumentContents> ICloud::readDocument(const std::string& name) const {
    auto path = documentPath(name);
    if (!path) return path.error();
    if (!isRegularFile(*path)) return noDocument(name);
    auto contents = readWholeFile(*path);
    if (!contents) return contents.error();
    return DocumentContents{documentAt(*path), dataFromString(*contents)};
}

Result<ICloud::DocumentContents> ICloud::writeDocument(const std::string& name, const Data& content) const {
    auto path = documentPath(name);
    if (!path) return path.error();
    if (auto prepared = prepareContainer(); !prepared) return prepared.error();
    // Written whole in the hidden folder first, then renamed into place in one step.
    const std::string staged = stagingPath() + "/" + name;
    const std::string_view bytes(reinterpret_cast<const char*>(content.data()), content.size());
    if (auto written = writeFileAtomically(staged, bytes); !written) return written.error();
    if (std::rename(staged.c_str(), path->c_str()) != 0) {
        const Error error = errorFromErrno("Cannot save the iCloud document \"" + name + "\"", errno);
        ::unlink(staged.c_str());
        return error;
    }
    return DocumentContents{documentAt(*path), content};
}

Result<void> ICloud::moveDocument(const std::string& name, const std::string& newName) const {
    auto from = documentPath(name);
    if (!from) return from.error();
    auto to = documentPath(newName);
    if (!to) return to.error();
    if (!isRegularFile(*from)) return noDocument(name);
    return NSFileManager::defaultManager().moveItemAtPath(*from, *to);
}

Result<void> ICloud::removeDocument(const std::string& name) const {
    auto path = documentPath(name);
    if (!path) return path.error();
    if (!isRegularFile(*path)) return noDocument(name);
    if (::unlink(path->c_str()) != 0)
        return errorFromErrno("Cannot delete the iCloud document \"" + name + "\"", errno);
    return {};
}
