/*
 * Runs a libcurl multi handle on a thread of its own. Other threads queue new exchanges and
 * cancellations under mutex_ and wake the loop. Each pass of run() moves those queues in, drives
 * libcurl, finishes completed and stalled exchanges, hands out progress once per interval, then
 * polls until there is I/O, a wakeup or the next report. Each exchange that ends passes through
 * finished(), which destroys it and undoes the load_ count that add() raised; running_ is touched
 * only on the worker thread, and by the destructor after the join.
 */
#include "platform/net/HTTPTransferWorker.h"

#include "platform/net/URLError.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// The poll time-out when nothing runs; curl_multi_wakeup() cuts any wait short, so new work is not
// held up by it.
constexpr int idleWaitMilliseconds = 1000;

} // namespace

// The thread starts only once the multi handle exists, since run() uses it from its first pass.
HTTPTransferWorker::HTTPTransferWorker(CURLSH* share) : share_(share), multi_(curl_multi_init()) {
    if (!multi_) {
        std::fprintf(stderr, "libcurl could not make a multi handle\n");
        std::abort();
    }
    thread_ = std::thread([this] { run(); });
}

// stopping_ is set under the mutex and the poll is woken, so run() returns at the top of its next
// pass and the join cannot hang; the easy handles are then detached while the multi handle is
// still alive.
HTTPTransferWorker::~HTTPTransferWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_.get());
    thread_.join();
    for (auto& [identifier, transfer] : running_)
        curl_multi_remove_handle(multi_.get(), transfer->handle());
}

void HTTPTransferWorker::add(std::unique_ptr<HTTPTransfer> transfer) {
    // Raised before the exchange is queued, so load() counts it at once; finished() lowers it on
    // the worker thread.
    ++load_;
    {
        std::lock_guard lock(mutex_);
        arriving_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_.get());
}

void HTTPTransferWorker::cancel(std::uint64_t transferIdentifier) {
    {
        std::lock_guard lock(mutex_);
        cancellations_.push_back(transferIdentifier);
    }
    curl_multi_wakeup(multi_.get());
}

// The interval is given in seconds as a double and converted to the clock's own unit.
void HTTPTransferWorker::run() {
    using Clock = HTTPTransfer::Clock;
    const auto interval = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(HTTPTransferEngine::progressInterval));
    auto nextReport = Clock::now() + interval;
    while (true) {
        std::vector<std::unique_ptr<HTTPTransfer>> arrived;
        std::vector<std::uint64_t> cancelled;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            arrived.swap(arriving_);
            cancelled.swap(cancellations_);
        }
        // New exchanges are begun before cancellations are applied, so a cancel queued right after
        // its add, in the same pass, still finds the exchange in running_.
        for (auto& transfer : arrived)
            begin(std::move(transfer));
        for (const auto identifier : cancelled) {
            end(identifier, urlError(URLErrorCode::cancelled, "The transfer was cancelled"));
        }
        int stillRunning = 0;
        curl_multi_perform(multi_.get(), &stillRunning);
        collectFinishedTransfers();
        endStalledTransfers();

        // The progress channel: every exchange's figures, at most once per interval.
        const auto now = Clock::now();
        if (now >= nextReport) {
            for (auto& [identifier, transfer] : running_)
                transfer->reportProgress();
            nextReport = now + interval;
        }
        const auto untilReport =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextReport - now).count();
        // A remainder under 1 ms truncates to 0, e.g. 0.4 ms; the floor of 1 keeps the poll from
        // returning at once and spinning.
        const int wait =
            running_.empty() ? idleWaitMilliseconds : static_cast<int>(std::max<long long>(untilReport, 1));
        curl_multi_poll(multi_.get(), nullptr, 0, wait, nullptr);
    }
}

void HTTPTransferWorker::begin(std::unique_ptr<HTTPTransfer> transfer) {
    // An exchange that cannot be prepared or added never enters running_; it is finished with its
    // error at once, which keeps load_ balanced.
    if (auto prepared = transfer->prepare(share_); !prepared) {
        transfer->finish(prepared.error());
        finished(std::move(transfer));
        return;
    }
    if (const CURLMcode added = curl_multi_add_handle(multi_.get(), transfer->handle()); added != CURLM_OK) {
        transfer->finish(
            urlError(URLErrorCode::unknown,
                     std::string("libcurl could not start the transfer: ") + curl_multi_strerror(added)));
        finished(std::move(transfer));
        return;
    }
    const auto identifier = transfer->identifier();
    running_.emplace(identifier, std::move(transfer));
}

// Unknown identifiers are ignored: the exchange already ended, or another worker runs it.
void HTTPTransferWorker::end(std::uint64_t transferIdentifier, Error error) {
    const auto found = running_.find(transferIdentifier);
    if (found == running_.end()) return;
    auto transfer = std::move(found->second);
    running_.erase(found);
    curl_multi_remove_handle(multi_.get(), transfer->handle());
    transfer->finish(std::move(error));
    finished(std::move(transfer));
}

void HTTPTransferWorker::collectFinishedTransfers() {
    int left = 0;
    // curl_multi_info_read() returns one message per call and null when none is left.
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        void* owner = nullptr;
        // The handle's private pointer is read back as its HTTPTransfer, whose identifier leads to
        // the owning entry in running_.
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        // The result is read before curl_multi_remove_handle(), since libcurl's message may not
        // outlive the handle's removal.
        const CURLcode code = message->data.result;
        const auto identifier = static_cast<HTTPTransfer*>(owner)->identifier();
        const auto found = running_.find(identifier);
        if (found == running_.end()) continue;
        auto transfer = std::move(found->second);
        running_.erase(found);
        curl_multi_remove_handle(multi_.get(), transfer->handle());
        transfer->finish(code);
        finished(std::move(transfer));
    }
}

void HTTPTransferWorker::endStalledTransfers() {
    const auto now = HTTPTransfer::Clock::now();
    // Stalled exchanges are gathered first and ended afterwards, because end() erases from
    // running_ and would break the loop over it.
    std::vector<std::pair<std::uint64_t, Error>> stalled;
    for (const auto& [identifier, transfer] : running_) {
        if (auto reason = transfer->stall(now)) stalled.emplace_back(identifier, std::move(*reason));
    }
    for (auto& [identifier, reason] : stalled)
        end(identifier, std::move(reason));
}

void HTTPTransferWorker::finished(std::unique_ptr<HTTPTransfer> transfer) {
    // The exchange is destroyed before load_ drops, so load() never reports it gone while it still
    // exists.
    transfer.reset();
    --load_;
}
