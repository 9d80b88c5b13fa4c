#include "platform/kits/ftp/FTPTransfer.h"

#include "platform/foundation/TerminationRequest.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Bytes libcurl hands over or asks for at a time.
constexpr long transferBlockBytes = 64 * 1024;

bool hasEnded(FTPTransfer::Phase phase) {
    return phase == FTPTransfer::Phase::succeeded || phase == FTPTransfer::Phase::failed;
}

} // namespace

struct FTPTransfer::WorkerEnd {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

FTPTransfer::FTPTransfer(std::unique_ptr<CurlEasy> request, FTPTransferDirection direction,
                         std::function<void()> changed, Around around)
    : request_(std::move(request)), direction_(direction), multi_(curl_multi_init()),
      changed_(std::move(changed)), around_(std::move(around)) {
    CURL* handle = request_->get();
    switch (direction) {
    case FTPTransferDirection::fromServer:
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &FTPTransfer::receiveThunk);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, transferBlockBytes);
        break;
    case FTPTransferDirection::listingFromServer:
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &FTPTransfer::pauseWhenFullThunk);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(handle, CURLOPT_DEBUGFUNCTION, &FTPTransfer::receiveAsSentThunk);
        curl_easy_setopt(handle, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(handle, CURLOPT_VERBOSE, 1L);
        curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, transferBlockBytes);
        break;
    case FTPTransferDirection::toServer:
        curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(handle, CURLOPT_READFUNCTION, &FTPTransfer::sendThunk);
        curl_easy_setopt(handle, CURLOPT_READDATA, this);
        curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE, transferBlockBytes);
        break;
    case FTPTransferDirection::none:
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        break;
    }
}

FTPTransfer::~FTPTransfer() {
    cancel();
    if (multi_) curl_multi_cleanup(multi_);
}

void FTPTransfer::start() {
    // Once the device is ending nothing new goes to a server.
    std::optional<Error> refusal;
    if (!multi_) {
        refusal = Error{"libcurl cannot make a transfer"};
    } else if (TerminationRequest::abandonsWaitOnServer("FTP transfer")) {
        refusal = Error{"The device is ending"};
    }
    if (!refusal) {
        workerEnd_ = std::make_shared<WorkerEnd>();
        std::thread([this, end = workerEnd_] {
            run();
            // Nothing of the transfer is touched past this point.
            {
                std::lock_guard lock(end->mutex);
                end->done = true;
            }
            end->ended.notify_all();
        }).detach();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        phase_ = Phase::failed;
        error_ = std::move(refusal);
    }
    moved_.notify_all();
    changed_();
}

FTPTransfer::Snapshot FTPTransfer::snapshot() const {
    std::lock_guard lock(mutex_);
    return Snapshot{phase_, buffer_.size()};
}

std::optional<Error> FTPTransfer::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

void FTPTransfer::run() {
    if (around_.before) {
        if (auto refusal = around_.before(*request_)) {
            finish(CURLE_ABORTED_BY_CALLBACK, std::move(refusal));
            return;
        }
    }
    CURL* handle = request_->get();
    curl_multi_add_handle(multi_, handle);
    CURLcode outcome = CURLE_OK;
    int running = 1;
    while (running) {
        bool resume = false;
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) break;
            resume = std::exchange(resumeRequested_, false);
        }
        if (resume) curl_easy_pause(handle, CURLPAUSE_CONT);
        if (curl_multi_perform(multi_, &running) != CURLM_OK) {
            outcome = CURLE_FAILED_INIT;
            break;
        }
        // Given up at once when the process is asked to end (libcurl's progress callback alone may wait a
        // second), so what a store made can be removed within the ending's bound.
        if (running && TerminationRequest::abandonsWaitOnServer("FTP transfer")) {
            outcome = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (running) curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued))
        if (message->msg == CURLMSG_DONE) outcome = message->data.result;
    curl_multi_remove_handle(multi_, handle);
    finish(outcome);
}

void FTPTransfer::finish(CURLcode code, std::optional<Error> failure) {
    // libcurl ends a listing answered 450 as an empty one; the server refused it (file busy, no access),
    // and an empty folder would show in its place.
    long reply = 0;
    if (code == CURLE_OK &&
        (direction_ == FTPTransferDirection::fromServer ||
         direction_ == FTPTransferDirection::listingFromServer) &&
        curl_easy_getinfo(request_->get(), CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply == 450)
        code = CURLE_REMOTE_ACCESS_DENIED;
    if (around_.after) {
        bool succeeded = false;
        {
            std::lock_guard lock(mutex_);
            succeeded = code == CURLE_OK && !cancelled_ && !failure;
        }
        if (auto afterFailure = around_.after(succeeded); afterFailure && succeeded) {
            code = CURLE_ABORTED_BY_CALLBACK;
            failure = std::move(afterFailure);
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (failure) {
            phase_ = Phase::failed;
            error_ = std::move(failure);
        } else if (cancelled_) {
            phase_ = Phase::failed;
            error_ = Error{"cancelled"};
        } else if (code == CURLE_OK) {
            phase_ = Phase::succeeded;
        } else {
            phase_ = Phase::failed;
            error_ = request_->errorFor(code);
        }
    }
    moved_.notify_all();
    changed_();
}

void FTPTransfer::resumeIfPaused() {
    if (!paused_) return;
    paused_ = false;
    resumeRequested_ = true;
    curl_multi_wakeup(multi_);
}

std::size_t FTPTransfer::receiveThunk(char* bytes, std::size_t size, std::size_t count, void* transfer) {
    return static_cast<FTPTransfer*>(transfer)->receive(bytes, size * count);
}

std::size_t FTPTransfer::sendThunk(char* into, std::size_t size, std::size_t count, void* transfer) {
    return static_cast<FTPTransfer*>(transfer)->send(into, size * count);
}

bool FTPTransfer::keep(const char* bytes, std::size_t count) {
    if (cancelled_) return false;
    buffer_.push(reinterpret_cast<const std::uint8_t*>(bytes), count);
    phase_ = Phase::open;
    return true;
}

std::size_t FTPTransfer::receive(const char* bytes, std::size_t count) {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return 0; // a short count makes libcurl stop
        if (buffer_.size() >= bufferLimit) {
            paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        keep(bytes, count);
    }
    moved_.notify_all();
    changed_();
    return count;
}

int FTPTransfer::receiveAsSentThunk(CURL*, curl_infotype type, char* bytes, std::size_t count,
                                    void* transfer) {
    // Only the data connection's bytes; the control connection's replies are headers to libcurl.
    if (type != CURLINFO_DATA_IN || count == 0) return 0;
    auto* self = static_cast<FTPTransfer*>(transfer);
    {
        std::lock_guard lock(self->mutex_);
        if (!self->keep(bytes, count)) return 0;
    }
    self->moved_.notify_all();
    self->changed_();
    return 0;
}

std::size_t FTPTransfer::pauseWhenFullThunk(char*, std::size_t size, std::size_t count, void* transfer) {
    // The bytes were kept as they came; libcurl hands them here again once resumed.
    auto* self = static_cast<FTPTransfer*>(transfer);
    std::lock_guard lock(self->mutex_);
    if (self->cancelled_) return 0;
    if (self->buffer_.size() >= bufferLimit) {
        self->paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    return size * count;
}

std::size_t FTPTransfer::send(char* into, std::size_t maximum) {
    std::size_t result = 0;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_) return CURL_READFUNC_ABORT;
        // libcurl asks for the first bytes once the server has accepted the file.
        phase_ = Phase::open;
        if (!buffer_.empty()) {
            result = buffer_.pop(reinterpret_cast<std::uint8_t*>(into), maximum);
        } else if (!givingFinished_) {
            paused_ = true;
            result = CURL_READFUNC_PAUSE;
        }
    }
    moved_.notify_all();
    changed_();
    return result;
}

long FTPTransfer::take(std::uint8_t* into, std::size_t maximum) {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [this] { return !buffer_.empty() || hasEnded(phase_); });
    if (phase_ == Phase::failed) return -1;
    const std::size_t count = buffer_.pop(into, maximum);
    if (buffer_.size() < bufferLimit) resumeIfPaused();
    return static_cast<long>(count);
}

long FTPTransfer::give(const std::uint8_t* bytes, std::size_t count) {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [this] { return buffer_.size() < bufferLimit || hasEnded(phase_); });
    if (givingFinished_ || hasEnded(phase_)) return -1;
    const std::size_t taken = std::min(count, bufferLimit - buffer_.size());
    buffer_.push(bytes, taken);
    resumeIfPaused();
    return static_cast<long>(taken);
}

void FTPTransfer::finishGiving() {
    std::lock_guard lock(mutex_);
    givingFinished_ = true;
    resumeIfPaused();
}

bool FTPTransfer::waitForEnd(double seconds) {
    std::unique_lock lock(mutex_);
    return moved_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return hasEnded(phase_); });
}

void FTPTransfer::cancel() {
    {
        std::lock_guard lock(mutex_);
        cancelled_ = true;
        if (multi_) curl_multi_wakeup(multi_);
    }
    if (!workerEnd_) return;
    std::unique_lock lock(workerEnd_->mutex);
    workerEnd_->ended.wait(lock, [this] { return workerEnd_->done; });
}
