/*
 * Drives a task's life: resume() starts a transfer in the shared engine with a Reporter, which
 * posts the engine's callbacks to the session's delegate queue, where the subclass's report
 * methods run. One mutex guards state, response, description and the transfer identifier. State
 * goes from suspended to running and ends completed, passing through canceling when cancelled
 * while running; a task cancelled before it starts goes straight to completed.
 */
#include "platform/net/URLSessionTask.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"

#include <atomic>

namespace {

std::uint64_t nextTaskIdentifier() {
    // Identifiers start at 1, and the atomic increment keeps them unique when tasks are made on
    // several threads at once.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}

} // namespace

// Hands the core's reports on to the session's delegate queue; holds the task until the end.
class URLSessionTask::Reporter final : public HTTPTransferObserver {
  public:
    explicit Reporter(std::shared_ptr<URLSessionTask> task) : task_(std::move(task)) {}

    void transferDidSendBodyData(std::int64_t bytesSent, std::int64_t totalBytesSent,
                                 std::int64_t totalBytesExpectedToSend) override {
        task_->post([task = task_, bytesSent, totalBytesSent, totalBytesExpectedToSend] {
            if (const auto& delegate = task->session().delegate()) {
                delegate->didSendBodyData(task->session(), *task, bytesSent, totalBytesSent,
                                          totalBytesExpectedToSend);
            }
        });
    }
    // Stored under the lock rather than posted, so response() on any thread sees it without
    // waiting on the delegate queue.
    void transferDidReceiveResponse(const HTTPURLResponse& response) override {
        std::lock_guard lock(task_->mutex_);
        task_->response_ = response;
    }
    void transferDidWriteData(std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                              std::int64_t totalBytesExpectedToWrite) override {
        task_->post([task = task_, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite] {
            task->reportWrittenData(bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
        });
    }
    void transferDidFinish(HTTPTransferResult result) override {
        {
            std::lock_guard lock(task_->mutex_);
            // Set here, on the caller's thread, so a cancel() that comes after finds completed and
            // does nothing; the report itself runs later on the queue.
            task_->state_ = URLSessionTaskState::completed;
        }
        // The lambda copies task_, so the task lives until reportEnd has run, even if the engine
        // drops the Reporter.
        task_->post(
            [task = task_, result = std::move(result)]() mutable { task->reportEnd(std::move(result)); });
    }

  private:
    const std::shared_ptr<URLSessionTask> task_;
};

URLSessionTask::URLSessionTask(std::shared_ptr<URLSession> session, URLRequest request, HTTPBody body,
                               ResponseBodyDelivery delivery)
    : session_(std::move(session)), request_(std::move(request)), body_(std::move(body)), delivery_(delivery),
      taskIdentifier_(nextTaskIdentifier()) {}

void URLSessionTask::resume() {
    std::lock_guard lock(mutex_);
    // Only a suspended task starts. A second resume, or one after cancel, does nothing.
    if (state_ != URLSessionTaskState::suspended) return;
    state_ = URLSessionTaskState::running;
    auto options = session_->transferOptions(delivery_);
    addTransferOptions(options);
    // transferIdentifier_ is written under the same lock that cancel() reads it under, so cancel
    // never sees running without its identifier.
    transferIdentifier_ = HTTPTransferEngine::shared().start(request_, body_, std::move(options),
                                                             std::make_shared<Reporter>(shared_from_this()));
}

void URLSessionTask::cancel() {
    std::unique_lock lock(mutex_);
    switch (state_) {
    case URLSessionTaskState::suspended: {
        state_ = URLSessionTaskState::completed;
        lock.unlock();
        // A task that never started has no transfer to stop, so its cancelled end is built here
        // and posted like any other end.
        HTTPTransferResult result;
        result.error = urlError(URLErrorCode::cancelled, "The transfer was cancelled");
        post([task = shared_from_this(), result = std::move(result)]() mutable {
            task->reportEnd(std::move(result));
        });
        return;
    }
    case URLSessionTaskState::running: {
        state_ = URLSessionTaskState::canceling;
        // Copied while locked, so the engine is called without holding the mutex. State stays
        // canceling until transferDidFinish sets completed.
        const auto transfer = transferIdentifier_;
        lock.unlock();
        HTTPTransferEngine::shared().cancel(transfer);
        return;
    }
    case URLSessionTaskState::canceling:
    case URLSessionTaskState::completed:
        return;
    }
}

URLSessionTaskState URLSessionTask::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::optional<HTTPURLResponse> URLSessionTask::response() const {
    std::lock_guard lock(mutex_);
    return response_;
}

std::string URLSessionTask::taskDescription() const {
    std::lock_guard lock(mutex_);
    return taskDescription_;
}

void URLSessionTask::setTaskDescription(std::string description) {
    std::lock_guard lock(mutex_);
    taskDescription_ = std::move(description);
}

void URLSessionTask::post(std::function<void()> work) {
    session_->delegateQueue().addOperationWithBlock(std::move(work));
}
