#include "platform/kits/webdav/WebDAVExchange.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/webdav/WebDAVMultistatus.h"
#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/URLError.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

WebDAVExchange::WebDAVExchange(const WebDAVRequest& request, WebDAVPath listedFolderServerPath,
                               Handlers handlers)
    : kind_(request.kind()),
      destinationFolder_(request.kind() == WebDAVRequestKind::get ? request.destinationFolder() : ""),
      listedFolderServerPath_(std::move(listedFolderServerPath)),
      handlers_(std::make_shared<const Handlers>(std::move(handlers))) {}

WebDAVExchange::~WebDAVExchange() {
    removeDownloadFile();
}

ResponseBodyDelivery WebDAVExchange::bodyDelivery() const {
    // A listing is read whole; any other body is streamed (a GET's into its file, the rest dropped).
    return kind_ == WebDAVRequestKind::propfind ? ResponseBodyDelivery::inMemory
                                                : ResponseBodyDelivery::toObserver;
}

void WebDAVExchange::transferDidSendBodyData(std::int64_t, std::int64_t totalBytesSent,
                                             std::int64_t totalBytesExpectedToSend) {
    RunLoop::main().post([handlers = handlers_, totalBytesSent, totalBytesExpectedToSend] {
        handlers->didSendBodyData(totalBytesSent, totalBytesExpectedToSend);
    });
}

void WebDAVExchange::transferDidReceiveResponse(const HTTPURLResponse& response) {
    bodyIsWanted_ = kind_ == WebDAVRequestKind::get && isSuccessStatus(response.statusCode());
    expectedLength_ = response.expectedContentLength();
    if (bodyIsWanted_) createDownloadFile();
}

void WebDAVExchange::transferDidReceiveData(Data bytes) {
    if (!bodyIsWanted_) return;
    writeDownload(bytes);
    bytesReceived_ += static_cast<std::int64_t>(bytes.size());
    const auto now = std::chrono::steady_clock::now();
    if (now - lastDataReport_ < std::chrono::duration<double>(HTTPTransferEngine::progressInterval)) return;
    lastDataReport_ = now;
    reportBytesReceived();
}

void WebDAVExchange::reportBytesReceived() {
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
    outcome.error = result.error ? std::move(result.error) : std::move(downloadError_);
    if (!outcome.error && bodyIsWanted_) {
        downloadFile_.reset();
        outcome.downloadedFilePath = std::exchange(downloadFilePath_, "");
    }
    removeDownloadFile();

    if (kind_ != WebDAVRequestKind::propfind || outcome.error || failureOfAnswer(outcome.response)) {
        RunLoop::main().post([handlers = handlers_, outcome = std::move(outcome)]() mutable {
            handlers->didEnd(std::move(outcome));
        });
        return;
    }
    // Reading a long listing takes a while: not on the core's worker, not on the main thread.
    DispatchQueue::global(QualityOfService::userInitiated)
        .async([handlers = handlers_, folder = listedFolderServerPath_, body = std::move(result.body),
                outcome = std::move(outcome)]() mutable {
            auto entries = entriesFromMultistatus(body);
            if (entries) {
                outcome.entries = listingEntries(std::move(*entries), folder);
            } else {
                outcome.error = entries.error();
            }
            RunLoop::main().post(
                [handlers, outcome = std::move(outcome)]() mutable { handlers->didEnd(std::move(outcome)); });
        });
}

void WebDAVExchange::createDownloadFile() {
    std::string pattern = destinationFolder_ + "/.webdav-download-XXXXXX";
    const int descriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor < 0) {
        downloadError_ =
            urlError(URLErrorCode::cannotCreateFile, "Cannot create a file for the download in " +
                                                         destinationFolder_ + ": " + std::strerror(errno));
        bodyIsWanted_ = false;
        return;
    }
    downloadFile_.emplace(descriptor);
    downloadFilePath_ = pattern;
}

void WebDAVExchange::writeDownload(const Data& bytes) {
    if (downloadError_ || !downloadFile_) return;
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t wrote = ::write(downloadFile_->get(), bytes.data() + written, bytes.size() - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int cause = wrote < 0 ? errno : ENOSPC;
            downloadError_ =
                urlError(URLErrorCode::cannotWriteToFile,
                         "Cannot write the download to " + downloadFilePath_ + ": " + std::strerror(cause));
            return;
        }
        written += static_cast<std::size_t>(wrote);
    }
}

void WebDAVExchange::removeDownloadFile() {
    if (downloadFilePath_.empty()) return;
    downloadFile_.reset();
    ::unlink(downloadFilePath_.c_str());
    downloadFilePath_.clear();
}
