#pragma once

#include <atomic>
#include <memory>
#include <mutex>

class URLSessionTask;

// One kit operation on its way, as the caller holds it to cancel it. Its completion runs once; after
// cancel() it runs with the error BOXErrorCode::requestCancelled (unless it had already run). Safe from
// any thread.
class BOXRequest {
  public:
    void cancel();
    bool isCancelled() const { return cancelled_; }

    // -- the kit's side --
    // The exchange now running for the request (one after another: a renewal's repeat replaces it).
    void setTask(std::shared_ptr<URLSessionTask> task);
    // True the first time only: the caller that gets true runs the completion.
    bool claimCompletion() { return !completed_.exchange(true); }

  private:
    std::mutex mutex_;
    std::shared_ptr<URLSessionTask> task_;
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> completed_{false};
};
