#pragma once

#include "platform/net/URLSessionDownloadDelegate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class DriveServiceTicket;

// The delegate of the Drive kit's URL sessions: hands the bytes sent and received by each task to the
// ticket of its query. A repeated exchange (after a token renewal) reports to the same ticket.
//
// Threads: track() and forget() from any thread; the session calls the rest on its delegate queue.
class DriveTransferProgress : public URLSessionDownloadDelegate {
  public:
    void track(std::uint64_t taskIdentifier, const std::shared_ptr<DriveServiceTicket>& ticket);
    void forget(std::uint64_t taskIdentifier);

    void didSendBodyData(URLSession&, URLSessionTask& task, std::int64_t bytesSent,
                         std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;
    void didWriteData(URLSession&, URLSessionDownloadTask& task, std::int64_t bytesWritten,
                      std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
    // The kit's tasks end through their completion handlers.
    void didFinishDownloadingToURL(URLSession&, URLSessionDownloadTask&, const URL&) override {}

  private:
    std::shared_ptr<DriveServiceTicket> ticketOf(std::uint64_t taskIdentifier);

    std::mutex mutex_;
    std::map<std::uint64_t, std::weak_ptr<DriveServiceTicket>> tickets_;
};
