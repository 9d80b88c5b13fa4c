#pragma once

#include "platform/net/HTTPBody.h"
#include "platform/net/HTTPTransferEngine.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class URLSession;

enum class URLSessionTaskState { running, suspended, canceling, completed };

// One exchange of a URLSession (see URLSessionDataTask, URLSessionUploadTask, URLSessionDownloadTask).
// A task is made suspended; resume() starts it; it ends exactly once, reported on the session's delegate
// queue (to its completion handler, or else to the session's delegate).
//
// Threads: every member may be called from any thread. Set the task description before resume() when the
// reports read it. The task keeps its session, and so the session's delegate, until its end is reported.
class URLSessionTask : public std::enable_shared_from_this<URLSessionTask> {
  public:
    virtual ~URLSessionTask() = default;
    URLSessionTask(const URLSessionTask&) = delete;
    URLSessionTask& operator=(const URLSessionTask&) = delete;

    // The first call starts the exchange; later calls do nothing.
    void resume();
    // Ends the exchange with URLErrorCode::cancelled unless it has ended; a task never resumed reports its
    // cancellation at once. A download's partial file is removed.
    void cancel();

    URLSessionTaskState state() const;
    std::uint64_t taskIdentifier() const { return taskIdentifier_; }
    const URLRequest& originalRequest() const { return request_; }
    // The answer, once its header fields are in.
    std::optional<HTTPURLResponse> response() const;
    std::string taskDescription() const;
    void setTaskDescription(std::string description);

  protected:
    URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request, HTTPBody body,
                   ResponseBodyDelivery delivery);

    URLSession& session() const { return *session_; }
    // On the delegate queue: the end of the exchange, once.
    virtual void reportEnd(HTTPTransferResult result) = 0;
    // What the task adds to its session's options for the core (called by resume(), under the lock).
    virtual void addTransferOptions(HTTPTransferOptions& /*options*/) const {}
    // On the delegate queue: download progress.
    virtual void reportWrittenData(std::int64_t /*bytesWritten*/, std::int64_t /*totalBytesWritten*/,
                                   std::int64_t /*totalBytesExpectedToWrite*/) {}

  private:
    class Reporter;

    void post(std::function<void()> work);

    const std::shared_ptr<URLSession> session_;
    const URLRequest request_;
    const HTTPBody body_;
    const ResponseBodyDelivery delivery_;
    const std::uint64_t taskIdentifier_;
    mutable std::mutex mutex_;
    URLSessionTaskState state_ = URLSessionTaskState::suspended;
    std::uint64_t transferIdentifier_ = 0;
    std::optional<HTTPURLResponse> response_;
    std::string taskDescription_;
};
