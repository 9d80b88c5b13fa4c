#include "platform/kits/drive/DriveTransferProgress.h"

#include "platform/kits/drive/DriveServiceTicket.h"
#include "platform/net/URLSessionDownloadTask.h"

void DriveTransferProgress::track(std::uint64_t taskIdentifier,
                                  const std::shared_ptr<DriveServiceTicket>& ticket) {
    std::lock_guard lock(mutex_);
    tickets_[taskIdentifier] = ticket;
}

void DriveTransferProgress::forget(std::uint64_t taskIdentifier) {
    std::lock_guard lock(mutex_);
    tickets_.erase(taskIdentifier);
}

std::shared_ptr<DriveServiceTicket> DriveTransferProgress::ticketOf(std::uint64_t taskIdentifier) {
    std::lock_guard lock(mutex_);
    const auto found = tickets_.find(taskIdentifier);
    return found == tickets_.end() ? nullptr : found->second.lock();
}

void DriveTransferProgress::didSendBodyData(URLSession&, URLSessionTask& task, std::int64_t,
                                            std::int64_t totalBytesSent, std::int64_t) {
    if (auto ticket = ticketOf(task.taskIdentifier())) ticket->reportBodyBytesSent(totalBytesSent);
}

void DriveTransferProgress::didWriteData(URLSession&, URLSessionDownloadTask& task, std::int64_t bytesWritten,
                                         std::int64_t totalBytesWritten, std::int64_t) {
    if (auto ticket = ticketOf(task.taskIdentifier()))
        ticket->reportBytesReceived(bytesWritten, totalBytesWritten);
}
