#include "platform/kits/ftp/FTPStream.h"

#include <atomic>

namespace {

// How long closing a write stream waits for the server to confirm the file.
constexpr double closeWaitSeconds = 10;

} // namespace

// Shared with the worker thread, which only asks for deliveries through it.
struct FTPStream::Signal {
    std::atomic<bool> posted{false};
    std::atomic<RunLoop*> runLoop{nullptr};
    std::weak_ptr<FTPStream> stream; // read on the main thread only
};

FTPStream::FTPStream(Result<FTPAddress> address)
    : address_(std::move(address)), signal_(std::make_shared<Signal>()) {}

FTPStream::~FTPStream() {
    close();
}

void FTPStream::setDelegate(std::weak_ptr<NSStreamDelegate> delegate) {
    delegate_ = std::move(delegate);
    requestDelivery();
}

bool FTPStream::setProperty(const std::string& value, CFStreamPropertyKey key) {
    if (status_ != NSStreamStatus::notOpen) return false;
    (key == CFStreamPropertyKey::ftpUserName ? credentials_.userName : credentials_.password) = value;
    return true;
}

void FTPStream::scheduleInRunLoop(RunLoop& runLoop) {
    signal_->runLoop = &runLoop;
    requestDelivery();
}

void FTPStream::removeFromRunLoop(RunLoop& runLoop) {
    RunLoop* scheduled = &runLoop;
    signal_->runLoop.compare_exchange_strong(scheduled, nullptr);
}

void FTPStream::open() {
    if (status_ != NSStreamStatus::notOpen) return;
    status_ = NSStreamStatus::opening;
    signal_->stream = weak_from_this();
    Result<Request> request =
        address_ ? makeRequest(*address_, credentials_) : Result<Request>(address_.error());
    if (!request) {
        openFailure_ = request.error();
    } else {
        direction_ = request->direction;
        // The worker thread only asks for a delivery; the events are worked out on the run loop.
        transfer_ = std::make_unique<FTPTransfer>(
            std::move(request->request), direction_, [signal = signal_] { postDelivery(signal); },
            std::move(request->around));
        transfer_->start();
    }
    requestDelivery();
}

void FTPStream::close() {
    if (status_ == NSStreamStatus::closed) return;
    status_ = NSStreamStatus::closed;
    if (!transfer_) return;
    // A file being stored ends with the bytes written; anything else is given up at once.
    if (direction_ == FTPTransferDirection::toServer &&
        transfer_->snapshot().phase == FTPTransfer::Phase::open) {
        transfer_->finishGiving();
        transfer_->waitForEnd(closeWaitSeconds);
    }
    transfer_->cancel();
}

void FTPStream::closeBreakingOff() {
    if (status_ == NSStreamStatus::closed) return;
    status_ = NSStreamStatus::closed;
    if (transfer_) transfer_->cancel();
}

std::optional<Error> FTPStream::streamError() const {
    if (openFailure_) return openFailure_;
    return transfer_ ? transfer_->error() : std::nullopt;
}

void FTPStream::requestDelivery() {
    postDelivery(signal_);
}

void FTPStream::postDelivery(const std::shared_ptr<Signal>& signal) {
    RunLoop* loop = signal->runLoop;
    if (!loop || signal->posted.exchange(true)) return;
    loop->post([signal] {
        signal->posted = false;
        if (auto stream = signal->stream.lock()) stream->deliverEvents();
    });
}

void FTPStream::deliverEvents() {
    const auto keepAlive = shared_from_this(); // a delegate may drop its stream inside its handler
    const auto delegate = delegate_.lock();
    if (!delegate || !signal_->runLoop || status_ == NSStreamStatus::notOpen ||
        status_ == NSStreamStatus::closed)
        return;
    const auto event = dueEvent();
    if (!event) return;
    delegate->stream(*this, *event);
    requestDelivery();
}

std::optional<NSStreamEvent> FTPStream::dueEvent() {
    FTPTransfer::Snapshot snapshot;
    if (transfer_) snapshot = transfer_->snapshot();
    if (openFailure_) snapshot.phase = FTPTransfer::Phase::failed;
    if (snapshot.phase == FTPTransfer::Phase::failed) {
        if (errorDelivered_) return std::nullopt;
        errorDelivered_ = true;
        status_ = NSStreamStatus::error;
        return NSStreamEvent::errorOccurred;
    }
    if (snapshot.phase == FTPTransfer::Phase::connecting) return std::nullopt;
    if (!openDelivered_) {
        openDelivered_ = true;
        if (status_ == NSStreamStatus::opening) status_ = NSStreamStatus::open;
        return NSStreamEvent::openCompleted;
    }
    return nextEvent(snapshot);
}
