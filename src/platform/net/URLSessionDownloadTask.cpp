/*
 * Runs a download task: it adds its own folder and size limits to the session's options, and
 * forwards write progress to a download delegate. At the end it hands the temporary file to the
 * completion handler or the delegate, then removes it.
 */
#include "platform/net/URLSessionDownloadTask.h"

#include "platform/net/URLSession.h"
#include "platform/net/URLSessionDownloadDelegate.h"

#include <unistd.h>
#include <utility>

URLSessionDownloadTask::URLSessionDownloadTask(std::shared_ptr<URLSession> session, URLRequest request,
                                               HTTPBody body, CompletionHandler completionHandler)
    : URLSessionTask(std::move(session), std::move(request), std::move(body),
                     ResponseBodyDelivery::toTemporaryFile),
      completionHandler_(std::move(completionHandler)) {}

void URLSessionDownloadTask::addTransferOptions(HTTPTransferOptions& options) const {
    // An empty folder keeps the session's downloadDirectory, which transferOptions already put in
    // options.
    if (!temporaryDirectory_.empty()) options.temporaryDirectory = temporaryDirectory_;
    options.declaredBodyBytes = declaredBodyBytes_;
    options.declaredBodyBytesOfResponse = declaredBodyBytesOfResponse_;
}

void URLSessionDownloadTask::reportWrittenData(std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                                               std::int64_t totalBytesExpectedToWrite) {
    // The cast yields null when the session's delegate is only a URLSessionTaskDelegate, and the
    // progress then goes nowhere.
    if (auto delegate = std::dynamic_pointer_cast<URLSessionDownloadDelegate>(session().delegate())) {
        delegate->didWriteData(session(), *this, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
    }
}

void URLSessionDownloadTask::reportEnd(HTTPTransferResult result) {
    std::optional<URL> location;
    // An empty path leaves location empty. The handler sees that, and it also skips
    // didFinishDownloadingToURL and the unlink below.
    if (!result.temporaryFilePath.empty()) location = URL::fileURLWithPath(result.temporaryFilePath);
    if (completionHandler_) {
        const auto handler = std::exchange(completionHandler_, nullptr);
        handler(location, result.response, result.error);
    } else if (const auto& delegate = session().delegate()) {
        auto downloadDelegate = std::dynamic_pointer_cast<URLSessionDownloadDelegate>(delegate);
        if (downloadDelegate && location)
            downloadDelegate->didFinishDownloadingToURL(session(), *this, *location);
        delegate->didCompleteWithError(session(), *this, result.error);
    }
    // Whatever was not moved away goes now.
    if (location) ::unlink(location->path().c_str());
}
