#pragma once

#include "platform/foundation/URL.h"
#include "platform/net/URLSessionTask.h"

#include <functional>
#include <optional>

// A task whose answer goes to a new temporary file (whatever the status). With a completion handler, the
// handler gets the file's location (none after a failure), the response and the error, and the file is
// removed when it returns; without one, the session's URLSessionDownloadDelegate hears didWriteData,
// didFinishDownloadingToURL and didCompleteWithError (see there).
class URLSessionDownloadTask final : public URLSessionTask {
  public:
    using CompletionHandler =
        std::function<void(const std::optional<URL>& location, const std::optional<HTTPURLResponse>& response,
                           const std::optional<Error>& error)>;

    // Made by URLSession.
    URLSessionDownloadTask(std::shared_ptr<URLSession> session, URLRequest request, HTTPBody body,
                           CompletionHandler completionHandler);

  protected:
    void reportEnd(HTTPTransferResult result) override;
    void reportWrittenData(std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                           std::int64_t totalBytesExpectedToWrite) override;

  private:
    CompletionHandler completionHandler_;
};
