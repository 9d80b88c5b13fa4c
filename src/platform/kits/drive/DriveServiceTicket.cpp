#include "platform/kits/drive/DriveServiceTicket.h"

#include "platform/net/URLSessionTask.h"

#include <algorithm>
#include <utility>

void DriveServiceTicket::setReceivedProgressBlock(ReceivedProgressBlock block) {
    std::lock_guard lock(mutex_);
    receivedProgressBlock_ = std::move(block);
}

void DriveServiceTicket::cancel() {
    std::shared_ptr<URLSessionTask> task;
    std::function<void()> waitCancellation;
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        task = task_.lock();
        waitCancellation = std::exchange(waitCancellation_, nullptr);
    }
    if (task) task->cancel();
    if (waitCancellation) waitCancellation();
}

bool DriveServiceTicket::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void DriveServiceTicket::setUploadProgressBlock(UploadProgressBlock block, std::uint64_t headBytes,
                                                std::uint64_t fileBytes) {
    std::lock_guard lock(mutex_);
    uploadProgressBlock_ = std::move(block);
    headBytes_ = headBytes;
    fileBytes_ = fileBytes;
}

void DriveServiceTicket::reportBodyBytesSent(std::int64_t totalBodyBytesSent) {
    UploadProgressBlock block;
    std::uint64_t sent = 0;
    std::uint64_t total = 0;
    {
        std::lock_guard lock(mutex_);
        block = uploadProgressBlock_;
        total = fileBytes_;
        // The multipart head (the metadata) goes first; only the file's own bytes count.
        const auto bodySent = static_cast<std::uint64_t>(std::max<std::int64_t>(totalBodyBytesSent, 0));
        sent = bodySent > headBytes_ ? std::min(bodySent - headBytes_, fileBytes_) : 0;
    }
    if (block) block(*this, sent, total);
}

void DriveServiceTicket::reportBytesReceived(std::int64_t bytesReceived, std::int64_t totalBytesReceived) {
    ReceivedProgressBlock block;
    {
        std::lock_guard lock(mutex_);
        block = receivedProgressBlock_;
    }
    if (block) block(bytesReceived, totalBytesReceived);
}

void DriveServiceTicket::setTask(const std::shared_ptr<URLSessionTask>& task) {
    bool cancelNow = false;
    {
        std::lock_guard lock(mutex_);
        task_ = task;
        waitCancellation_ = nullptr;
        cancelNow = cancelled_;
    }
    if (cancelNow && task) task->cancel();
}

void DriveServiceTicket::setWaitCancellation(std::function<void()> handler) {
    {
        std::lock_guard lock(mutex_);
        if (!cancelled_ || !handler) {
            waitCancellation_ = std::move(handler);
            return;
        }
    }
    handler();
}
