/*
 * Builds the process's one HTTP core: libcurl is started, a share handle pools cookie and
 * name-lookup data behind per-kind mutexes, and every worker is given that share handle. start()
 * numbers an exchange, tightens its body limit by the request's own and hands it to the worker
 * with the lowest load. cancel() asks every worker, and exchangesUnderway() adds up their loads.
 */
#include "platform/net/HTTPTransferEngine.h"

#include "platform/foundation/Shared.h"
#include "platform/net/CurlHandles.h"
#include "platform/net/HTTPTransferWorker.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

// The shared engine's worker count; the constructor raises any count below 1 to 1.
constexpr int sharedWorkerCount = 2;

} // namespace

// The cookies (and name lookups) every exchange of the engine shares, across its worker threads.
struct HTTPTransferEngine::CookieJar {
    CookieJar() : share(curl_share_init()) {
        // Every worker needs this share handle, so failing to make it ends the process.
        if (!share) {
            std::fprintf(stderr, "libcurl could not make a share handle\n");
            std::abort();
        }
        curl_share_setopt(share.get(), CURLSHOPT_LOCKFUNC, &CookieJar::lock);
        curl_share_setopt(share.get(), CURLSHOPT_UNLOCKFUNC, &CookieJar::unlock);
        curl_share_setopt(share.get(), CURLSHOPT_USERDATA, this);
        curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        curl_share_setopt(share.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }

    // libcurl calls lock and unlock around each use of shared data, so each kind of data gets its
    // own mutex. The modulo keeps any kind inside the array.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* context) {
        static_cast<CookieJar*>(context)
            ->mutexes[static_cast<std::size_t>(data) % CURL_LOCK_DATA_LAST]
            .lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* context) {
        static_cast<CookieJar*>(context)
            ->mutexes[static_cast<std::size_t>(data) % CURL_LOCK_DATA_LAST]
            .unlock();
    }

    // Declared before share so the mutexes outlive it, since members are destroyed in reverse
    // order.
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes;
    CurlShareHandle share;
};

HTTPTransferEngine& HTTPTransferEngine::shared() {
    // Kit work on other threads (a token renewal) may still start exchanges during exit.
    static Shared<HTTPTransferEngine> engine(new HTTPTransferEngine(sharedWorkerCount));
    return *engine;
}

HTTPTransferEngine::HTTPTransferEngine(int workerCount) {
    if (auto started = startCurl(); !started) {
        std::fprintf(stderr, "%s\n", started.error().localizedDescription.c_str());
        std::abort();
    }
    cookies_ = std::make_unique<CookieJar>();
    for (int index = 0; index < std::max(1, workerCount); ++index) {
        workers_.push_back(std::make_unique<HTTPTransferWorker>(cookies_->share.get()));
    }
}

HTTPTransferEngine::~HTTPTransferEngine() {
    // Workers go first, before the share handle they point to.
    workers_.clear();
}

std::uint64_t HTTPTransferEngine::start(URLRequest request, HTTPBody body, HTTPTransferOptions options,
                                        std::shared_ptr<HTTPTransferObserver> observer) {
    const std::uint64_t identifier = nextIdentifier_++;
    // The lower of the two limits wins: a request allowing 1 MiB against the default 64 MiB leaves
    // 1 MiB.
    if (request.maximumAnswerBytes)
        options.maximumBodyBytes = std::min(options.maximumBodyBytes, *request.maximumAnswerBytes);
    auto transfer = std::make_unique<HTTPTransfer>(identifier, std::move(request), std::move(body),
                                                   std::move(options), std::move(observer));
    // On equal loads min_element returns the first, so ties go to the earlier worker.
    const auto leastBusy =
        std::min_element(workers_.begin(), workers_.end(),
                         [](const auto& left, const auto& right) { return left->load() < right->load(); });
    (*leastBusy)->add(std::move(transfer));
    return identifier;
}

void HTTPTransferEngine::cancel(std::uint64_t transferIdentifier) {
    // The engine does not record which worker runs which exchange, so each worker is asked.
    for (auto& worker : workers_)
        worker->cancel(transferIdentifier);
}

std::size_t HTTPTransferEngine::exchangesUnderway() const {
    std::size_t underway = 0;
    for (const auto& worker : workers_)
        underway += worker->load();
    return underway;
}
