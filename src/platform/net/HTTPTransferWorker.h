#pragma once

#include "platform/net/CurlHandles.h"
#include "platform/net/HTTPTransfer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// One thread of the HTTP core: a libcurl multi handle running every exchange given to it, the
// time-outs, and the one progress channel of the thread, which hands each exchange's progress to its
// observer at most every HTTPTransferEngine::progressInterval.
//
// Threads: add(), cancel() and load() from any thread; everything else happens on the worker's thread.
// Destroying the worker stops its thread; exchanges still running are dropped without a report.
class HTTPTransferWorker {
  public:
    explicit HTTPTransferWorker(CURLSH* share);
    ~HTTPTransferWorker();
    HTTPTransferWorker(const HTTPTransferWorker&) = delete;
    HTTPTransferWorker& operator=(const HTTPTransferWorker&) = delete;

    void add(std::unique_ptr<HTTPTransfer> transfer);
    // Ends the exchange of that identifier if this worker runs it; otherwise nothing happens.
    void cancel(std::uint64_t transferIdentifier);
    // Exchanges given and not yet ended.
    std::size_t load() const { return load_.load(); }

  private:
    void run();
    void begin(std::unique_ptr<HTTPTransfer> transfer);
    void end(std::uint64_t transferIdentifier, Error error);
    void collectFinishedTransfers();
    void endStalledTransfers();
    void finished(std::unique_ptr<HTTPTransfer> transfer);

    CURLSH* const share_;
    CurlMultiHandle multi_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<HTTPTransfer>> arriving_;
    std::vector<std::uint64_t> cancellations_;
    bool stopping_ = false;
    std::atomic<std::size_t> load_{0};
    // Worker thread only.
    std::map<std::uint64_t, std::unique_ptr<HTTPTransfer>> running_;
    std::thread thread_;
};
