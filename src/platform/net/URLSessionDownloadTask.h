#pragma once

#include "platform/foundation/URL.h"
#include "platform/net/URLSessionTask.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

    // Before resume(): the size the file was declared to have before its body (its listing's), and how a
    // 2xx answer's header fields declare it beside Content-Length. The body ends, failed, as soon as it
    // passes the lowest (HTTPTransferOptions::declaredBodyBytes).
    // Before resume(): the folder of its temporary file instead of the session's ("": the session's).
    void setTemporaryDirectory(std::string folder) { temporaryDirectory_ = std::move(folder); }
    void setDeclaredBodyBytes(std::optional<std::uint64_t> bytes) { declaredBodyBytes_ = bytes; }
    void setDeclaredBodyBytesOfResponse(
        std::function<std::optional<std::uint64_t>(const HTTPURLResponse&)> declared) {
        declaredBodyBytesOfResponse_ = std::move(declared);
    }

  protected:
    void reportEnd(HTTPTransferResult result) override;
    void reportWrittenData(std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                           std::int64_t totalBytesExpectedToWrite) override;

    void addTransferOptions(HTTPTransferOptions& options) const override;

  private:
    CompletionHandler completionHandler_;
    std::string temporaryDirectory_;
    std::optional<std::uint64_t> declaredBodyBytes_;
    std::function<std::optional<std::uint64_t>(const HTTPURLResponse&)> declaredBodyBytesOfResponse_;
};
