#pragma once

#include "platform/net/URLSessionDownloadDelegate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

// The delegate of the kit's URL session: hands the bytes sent or received by each tracked transfer to
// that transfer's handler, on the main queue. Progress of tasks not tracked goes nowhere.
//
// Threads: track() and forget() from any thread; the session calls the rest on its delegate queue.
class BOXTransferProgress : public URLSessionDownloadDelegate {
  public:
    // (bytes done, bytes expected; 0 while unknown)
    using Handler = std::function<void(std::int64_t done, std::int64_t expected)>;

    void track(std::uint64_t taskIdentifier, Handler handler);
    void forget(std::uint64_t taskIdentifier);

    void didSendBodyData(URLSession&, URLSessionTask& task, std::int64_t bytesSent,
                         std::int64_t totalBytesSent, std::int64_t totalBytesExpectedToSend) override;
    void didWriteData(URLSession&, URLSessionDownloadTask& task, std::int64_t bytesWritten,
                      std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) override;
    // The kit's tasks end through their completion handlers.
    void didFinishDownloadingToURL(URLSession&, URLSessionDownloadTask&, const URL&) override {}

  private:
    void report(std::uint64_t taskIdentifier, std::int64_t done, std::int64_t expected);

    std::mutex mutex_;
    std::map<std::uint64_t, Handler> handlers_;
};
