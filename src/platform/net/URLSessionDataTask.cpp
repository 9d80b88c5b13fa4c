/*
 * Delivers the end of a data or upload task to its completion handler when it has one, and
 * otherwise to the session delegate's didCompleteWithError.
 */
#include "platform/net/URLSessionDataTask.h"

#include "platform/net/URLSession.h"

#include <utility>

URLSessionDataTask::URLSessionDataTask(std::shared_ptr<URLSession> session, URLRequest request, HTTPBody body,
                                       CompletionHandler completionHandler)
    : URLSessionTask(std::move(session), std::move(request), std::move(body), ResponseBodyDelivery::inMemory),
      completionHandler_(std::move(completionHandler)) {}

void URLSessionDataTask::reportEnd(HTTPTransferResult result) {
    if (completionHandler_) {
        std::optional<Data> data;
        // After a failure, data stays empty even if part of a body arrived, so the handler can
        // tell a failure from an empty answer.
        if (!result.error) data = std::move(result.body);
        // Let go of what the handler holds once it has run.
        const auto handler = std::exchange(completionHandler_, nullptr);
        handler(data, result.response, result.error);
        return;
    }
    if (const auto& delegate = session().delegate())
        delegate->didCompleteWithError(session(), *this, result.error);
}
