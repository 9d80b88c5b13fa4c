#include "platform/kits/box/BOXTransferProgress.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/net/URLSessionDownloadTask.h"

void BOXTransferProgress::track(std::uint64_t taskIdentifier, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[taskIdentifier] = std::move(handler);
}

void BOXTransferProgress::forget(std::uint64_t taskIdentifier) {
    std::lock_guard lock(mutex_);
    handlers_.erase(taskIdentifier);
}

void BOXTransferProgress::didSendBodyData(URLSession&, URLSessionTask& task, std::int64_t,
                                          std::int64_t totalBytesSent,
                                          std::int64_t totalBytesExpectedToSend) {
    report(task.taskIdentifier(), totalBytesSent, totalBytesExpectedToSend);
}

void BOXTransferProgress::didWriteData(URLSession&, URLSessionDownloadTask& task, std::int64_t,
                                       std::int64_t totalBytesWritten,
                                       std::int64_t totalBytesExpectedToWrite) {
    report(task.taskIdentifier(), totalBytesWritten, totalBytesExpectedToWrite);
}

void BOXTransferProgress::report(std::uint64_t taskIdentifier, std::int64_t done, std::int64_t expected) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        const auto found = handlers_.find(taskIdentifier);
        if (found == handlers_.end()) return;
        handler = found->second;
    }
    if (handler)
        DispatchQueue::main().async(
            [handler, done, expected] { handler(done, std::max<std::int64_t>(expected, 0)); });
}
