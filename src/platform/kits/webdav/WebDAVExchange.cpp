/*
 * Turns one WebDAV request's HTTP exchange into progress reports and one Outcome for the handlers.
 * The core calls the transfer methods on its worker thread. transferDidReceiveResponse decides
 * whether a GET's body is kept, transferDidWriteData throttles download progress, and
 * transferDidFinish assembles the Outcome. Progress and the end are posted to the main run loop. A
 * listing's body is first parsed on a global queue and then posted from there.
 */
#include "platform/kits/webdav/WebDAVExchange.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/webdav/WebDAVMultistatus.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/URLError.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

// destinationFolder_ is filled only for a GET. The handlers sit behind a shared pointer so that
// every closure posted elsewhere holds its own reference and can still run after this exchange is
// destroyed.
WebDAVExchange::WebDAVExchange(const WebDAVRequest& request, WebDAVPath listedFolderServerPath,
                               Handlers handlers)
    : kind_(request.kind()),
      destinationFolder_(request.kind() == WebDAVRequestKind::get ? request.destinationFolder() : ""),
      listedFolderServerPath_(std::move(listedFolderServerPath)),
      handlers_(std::make_shared<const Handlers>(std::move(handlers))) {}

WebDAVExchange::~WebDAVExchange() = default;

ResponseBodyDelivery WebDAVExchange::bodyDelivery() const {
    // A listing is read whole, a GET's body goes to its file, any other body is streamed and dropped.
    switch (kind_) {
    case WebDAVRequestKind::propfind:
    case WebDAVRequestKind::look:
    case WebDAVRequestKind::move:
    case WebDAVRequestKind::remove:
        return ResponseBodyDelivery::inMemory;
    case WebDAVRequestKind::get:
        return ResponseBodyDelivery::toTemporaryFile;
    // PUT and MKCOL fall through to toObserver, and transferDidReceiveData discards those bytes.
    case WebDAVRequestKind::put:
    case WebDAVRequestKind::mkcol:
        break;
    }
    return ResponseBodyDelivery::toObserver;
}

void WebDAVExchange::transferDidSendBodyData(std::int64_t, std::int64_t totalBytesSent,
                                             std::int64_t totalBytesExpectedToSend) {
    // Sent-byte progress is not throttled here: each call from the core posts one report.
    RunLoop::main().post([handlers = handlers_, totalBytesSent, totalBytesExpectedToSend] {
        handlers->didSendBodyData(totalBytesSent, totalBytesExpectedToSend);
    });
}

void WebDAVExchange::transferDidReceiveResponse(const HTTPURLResponse& response) {
    // Set from the response just received. Only a successful GET keeps its body and reports
    // received bytes, so an error page written to the temporary file is neither reported nor
    // handed on.
    bodyIsWanted_ = kind_ == WebDAVRequestKind::get && isSuccessStatus(response.statusCode());
    expectedLength_ = response.expectedContentLength();
}

void WebDAVExchange::transferDidReceiveData(Data) {}

void WebDAVExchange::transferDidWriteData(std::int64_t, std::int64_t totalBytesWritten, std::int64_t) {
    if (!bodyIsWanted_) return;
    bytesReceived_ = totalBytesWritten;
    const auto now = std::chrono::steady_clock::now();
    // Throttles reports to one per progressInterval. The bytes still count, and
    // reportBytesReceived at the finish sends the latest figure.
    if (now - lastDataReport_ < std::chrono::duration<double>(HTTPTransferEngine::progressInterval)) return;
    lastDataReport_ = now;
    reportBytesReceived();
}

void WebDAVExchange::reportBytesReceived() {
    // Skips posting a figure already sent, so the final call in transferDidFinish adds nothing
    // when the last write was reported.
    if (bytesReceived_ == reportedBytesReceived_) return;
    reportedBytesReceived_ = bytesReceived_;
    RunLoop::main().post([handlers = handlers_, total = bytesReceived_, expected = expectedLength_] {
        handlers->didReceiveData(total, expected);
    });
}

void WebDAVExchange::transferDidFinish(HTTPTransferResult result) {
    reportBytesReceived(); // the last figure always comes
    Outcome outcome;
    outcome.response = std::move(result.response);
    outcome.error = std::move(result.error);
    // A temporary file the body is not wanted in, such as a failed GET, is removed here. A wanted
    // one passes to the handler through downloadedFilePath.
    if (!result.temporaryFilePath.empty()) {
        if (bodyIsWanted_) {
            outcome.downloadedFilePath = std::move(result.temporaryFilePath);
        } else {
            ::unlink(result.temporaryFilePath.c_str());
        }
    }

    // A 401 is answered again by the core, so it never counts as given up. Otherwise a transport
    // error, or a refusing answer when givenUpOnRefusal is set, calls givenUp on this worker
    // before any didEnd is posted.
    const bool challenged = outcome.response && outcome.response->statusCode() == 401;
    if (handlers_->givenUp && !challenged &&
        (outcome.error || (handlers_->givenUpOnRefusal && failureOfAnswer(outcome.response))))
        handlers_->givenUp();
    // Only MOVE or DELETE answered 207 without an error reads statuses. A body that does not parse
    // leaves multistatus empty rather than setting an error.
    const bool readsStatuses = (kind_ == WebDAVRequestKind::move || kind_ == WebDAVRequestKind::remove) &&
                               outcome.response && outcome.response->statusCode() == 207;
    if (readsStatuses && !outcome.error) {
        if (auto statuses = statusesFromMultistatus(result.body)) outcome.multistatus = std::move(*statuses);
    }
    const bool lists = kind_ == WebDAVRequestKind::propfind || kind_ == WebDAVRequestKind::look;
    // Anything but a successful listing ends at once. A failed PROPFIND therefore carries no
    // entries and no parse error.
    if (!lists || outcome.error || failureOfAnswer(outcome.response)) {
        RunLoop::main().post([handlers = handlers_, outcome = std::move(outcome)]() mutable {
            handlers->didEnd(std::move(outcome));
        });
        return;
    }
    // Reading a long listing takes a while: not on the core's worker, not on the main thread.
    DispatchQueue::global(QualityOfService::userInitiated)
        .async([handlers = handlers_, folder = listedFolderServerPath_, body = std::move(result.body),
                look = kind_ == WebDAVRequestKind::look, outcome = std::move(outcome)]() mutable {
            // A body that is not a readable multistatus becomes the Outcome's error, and the
            // entries stay empty.
            auto entries = entriesFromMultistatus(body);
            if (entries && look) {
                // The entry of the path looked at; the client keeps it when it is within the root.
                std::erase_if(*entries, [&](const WebDAVEntry& entry) {
                    // For a look, only the entry whose path equals the looked-at folder is kept,
                    // ignoring any trailing "/". For example "/dav/a/" matches the folder
                    // "/dav/a".
                    return entry.path.withoutTrailingSlash() != folder.withoutTrailingSlash();
                });
                outcome.entries = std::move(*entries);
            } else if (entries) {
                // A plain listing drops the folder's own entry and names beginning with ".".
                outcome.entries = listingEntries(std::move(*entries), folder);
            } else {
                outcome.error = entries.error();
            }
            RunLoop::main().post(
                [handlers, outcome = std::move(outcome)]() mutable { handlers->didEnd(std::move(outcome)); });
        });
}
