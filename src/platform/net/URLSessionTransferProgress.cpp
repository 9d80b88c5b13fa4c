/*
 * Keeps a map from task identifier to a weakly held progress object and a byte offset. Send and
 * write callbacks look up the task and set the progress's completed count to the offset plus the
 * bytes moved. track() and forget() add and remove a task's entry. Untracked tasks and progress
 * objects already destroyed are skipped.
 */
#include "platform/net/URLSessionTransferProgress.h"

#include "platform/net/URLSessionDownloadTask.h"

void URLSessionTransferProgress::track(std::uint64_t taskIdentifier,
                                       const std::shared_ptr<NSProgress>& progress,
                                       std::int64_t bytesBefore) {
    std::lock_guard lock(mutex_);
    // Tracking the same identifier again replaces its entry.
    progressByTask_[taskIdentifier] = Tracked{progress, bytesBefore};
}

void URLSessionTransferProgress::forget(std::uint64_t taskIdentifier) {
    std::lock_guard lock(mutex_);
    progressByTask_.erase(taskIdentifier);
}

void URLSessionTransferProgress::didSendBodyData(URLSession&, URLSessionTask& task, std::int64_t,
                                                 std::int64_t totalBytesSent,
                                                 std::int64_t totalBytesExpectedToSend) {
    report(task.taskIdentifier(), totalBytesSent, totalBytesExpectedToSend);
}

void URLSessionTransferProgress::didWriteData(URLSession&, URLSessionDownloadTask& task, std::int64_t,
                                              std::int64_t totalBytesWritten,
                                              std::int64_t totalBytesExpectedToWrite) {
    report(task.taskIdentifier(), totalBytesWritten, totalBytesExpectedToWrite);
}

void URLSessionTransferProgress::report(std::uint64_t taskIdentifier, std::int64_t done,
                                        std::int64_t expected) {
    // The weak pointer is locked inside the mutex, and the progress is updated after the mutex is
    // released, so no NSProgress call runs under the map's lock.
    std::shared_ptr<NSProgress> progress;
    std::int64_t bytesBefore = 0;
    {
        std::lock_guard lock(mutex_);
        const auto found = progressByTask_.find(taskIdentifier);
        if (found == progressByTask_.end()) return;
        progress = found->second.progress.lock();
        bytesBefore = found->second.bytesBefore;
    }
    if (!progress) return;
    // The total the caller set (a download's item size) stands; otherwise the transfer's own, when known.
    if (progress->totalUnitCount() <= 0 && expected > 0) progress->setTotalUnitCount(expected);
    // Example: bytesBefore 1000 and 250 bytes moved in this request give a completed count of
    // 1250.
    progress->setCompletedUnitCount(bytesBefore + done);
}
