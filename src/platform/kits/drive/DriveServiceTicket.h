#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class URLSessionTask;

// One running query of DriveService: its progress and its cancellation.
//
// Threads: every member may be called from any thread; progress blocks are called on the kit's transfer
// queue (not the main queue), rate-limited.
class DriveServiceTicket : public std::enable_shared_from_this<DriveServiceTicket> {
  public:
    // Upload progress: the file's bytes sent so far and the file's length (not the request body's).
    using UploadProgressBlock =
        std::function<void(DriveServiceTicket& ticket, std::uint64_t bytesSent, std::uint64_t totalBytes)>;
    // Download progress: the bytes of the last piece and the bytes received so far.
    using ReceivedProgressBlock =
        std::function<void(std::int64_t bytesReceived, std::int64_t totalBytesReceived)>;

    void setReceivedProgressBlock(ReceivedProgressBlock block);
    // Ends the query; its completion hears a cancellation error.
    void cancel();
    bool isCancelled() const;

    // -- for DriveService --
    void setUploadProgressBlock(UploadProgressBlock block, std::uint64_t headBytes, std::uint64_t fileBytes);
    void reportBodyBytesSent(std::int64_t totalBodyBytesSent);
    void reportBytesReceived(std::int64_t bytesReceived, std::int64_t totalBytesReceived);
    void setTask(const std::shared_ptr<URLSessionTask>& task);
    // Runs once if the ticket is cancelled while no request is under way (a wait before the next attempt),
    // at once if it already is; the next setTask, or nullptr, drops it.
    void setWaitCancellation(std::function<void()> handler);

  private:
    mutable std::mutex mutex_;
    UploadProgressBlock uploadProgressBlock_;
    ReceivedProgressBlock receivedProgressBlock_;
    std::uint64_t headBytes_ = 0;
    std::uint64_t fileBytes_ = 0;
    std::weak_ptr<URLSessionTask> task_;
    std::function<void()> waitCancellation_;
    bool cancelled_ = false;
};
