#pragma once

#include "platform/foundation/NSProgress.h"
#include "platform/net/URLSessionDownloadDelegate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

// A URL session delegate for a cloud kit: moves the bytes sent and received by each transfer into the
// progress object the kit handed out for it. A repeated exchange (after a token renewal) is tracked on
// the same progress. One request of an upload session counts after the bytes the session sent before it.
// Progress of tasks not tracked goes nowhere.
//
// Threads: track() from any thread; the session calls the rest on its delegate queue.
class URLSessionTransferProgress : public URLSessionDownloadDelegate {
  public:
    // bytesBefore: what earlier requests of the same transfer moved (the caller sets the whole total).
    void track(std::uint64_t taskIdentifier, const std::shared_ptr<NSProgress>& progress,
               std::int64_t bytesBefore = 0);

    void didSendBodyData(URLSession&, URLSessionTask& task, std::int64_t bytesSent,
                         std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;
    void didWriteData(URLSession&, URLSessionDownloadTask& task, std::int64_t bytesWritten,
                      std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
    // The kit's tasks end through their completion handlers; nothing arrives here.
    void didFinishDownloadingToURL(URLSession&, URLSessionDownloadTask&, const URL&) override {}
    // Stops tracking a task; its end goes to its completion handler, which calls this.
    void forget(std::uint64_t taskIdentifier);

  private:
    void report(std::uint64_t taskIdentifier, std::int64_t done, std::int64_t expected);

    std::mutex mutex_;
    struct Tracked {
        std::weak_ptr<NSProgress> progress;
        std::int64_t bytesBefore = 0;
    };
    std::map<std::uint64_t, Tracked> progressByTask_;
};
