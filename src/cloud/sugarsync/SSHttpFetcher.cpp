#include "cloud/sugarsync/SSHttpFetcher.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/UTF8.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/URLError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

SSHttpFetcher::ProgressReceiver& progressReceiver() {
    static Shared<SSHttpFetcher::ProgressReceiver> receiver;
    return *receiver;
}

void reportProgress(float fraction) {
    if (const auto& receiver = progressReceiver()) receiver(fraction);
}

} // namespace

std::shared_ptr<SSHttpFetcher> SSHttpFetcher::initWithURL(URL url) {
    return std::shared_ptr<SSHttpFetcher>(new SSHttpFetcher(std::move(url)));
}

void SSHttpFetcher::setProgressReceiver(ProgressReceiver receiver) {
    ASSERT_MAIN_THREAD();
    progressReceiver() = std::move(receiver);
}

void SSHttpFetcher::setHeaderValue(const std::string& value, const std::string& forKey) {
    userHeaders_.setValue(value, forKey);
}

void SSHttpFetcher::post(const std::string& text, CompletionHandler completionHandler) {
    postBinary(dataFromString(text), std::move(completionHandler));
}

void SSHttpFetcher::postBinary(const Data& bytes, CompletionHandler completionHandler) {
    createRequestForMethod("POST", bytes, std::move(completionHandler));
    execute();
}

void SSHttpFetcher::put(const std::string& text, CompletionHandler completionHandler) {
    putBinary(dataFromString(text), std::move(completionHandler));
}

void SSHttpFetcher::putBinary(const Data& bytes, CompletionHandler completionHandler) {
    createRequestForMethod("PUT", bytes, std::move(completionHandler));
    execute();
}

void SSHttpFetcher::putFile(const std::string& path, CompletionHandler completionHandler) {
    createRequestForMethod("PUT", std::nullopt, std::move(completionHandler));
    uploadPath_ = path;
    execute();
}

void SSHttpFetcher::get(CompletionHandler completionHandler) {
    createRequestForMethod("GET", std::nullopt, std::move(completionHandler));
    execute();
}

void SSHttpFetcher::getToFile(const std::string& path, CompletionHandler completionHandler,
                              std::optional<std::uint64_t> declaredBytes) {
    createRequestForMethod("GET", std::nullopt, std::move(completionHandler));
    destinationPath_ = path;
    declaredBytes_ = declaredBytes;
    auto file = DownloadFile::create(stringByDeletingLastPathComponent(path));
    if (!file) {
        // Reported as every other end is: on the main run loop, after the caller has returned.
        RunLoop::main().post([self = shared_from_this(), path, error = file.error()] {
            self->fail(urlError(URLErrorCode::cannotCreateFile, error.localizedDescription));
        });
        return;
    }
    destination_.emplace(std::move(*file));
    execute();
}

void SSHttpFetcher::httpDelete(CompletionHandler completionHandler) {
    createRequestForMethod("DELETE", std::nullopt, std::move(completionHandler));
    execute();
}

void SSHttpFetcher::createRequestForMethod(const std::string& method, std::optional<Data> body,
                                           CompletionHandler completionHandler) {
    request_ = URLRequest(url_);
    request_.httpShouldHandleCookies = true;
    for (const auto& [name, value] : userHeaders_.fields())
        request_.setValue(value, name);
    request_.httpMethod = method;
    request_.httpBody = std::move(body);
    request_.maximumAnswerBytes = maximumAnswerBytes_;
    completionHandler_ = std::move(completionHandler);
    data_ = Data();
    received_ = 0;
}

void SSHttpFetcher::execute() {
    ASSERT_MAIN_THREAD();
    const bool carriesFile = !uploadPath_.empty() || destination_;
    connection_ = NSURLConnection::connectionWithRequest(
        request_, shared_from_this(),
        uploadPath_.empty() ? HTTPBody::fromRequest(request_) : HTTPBody::fromFile(uploadPath_),
        carriesFile ? HTTPExchangeKind::fileTransfer : HTTPExchangeKind::answer,
        destination_ ? declaredBytes_ : std::nullopt, givenUpRemoval_);
}

void SSHttpFetcher::cancel() {
    ASSERT_MAIN_THREAD();
    if (!completionHandler_) return;
    if (auto connection = connection_.lock()) connection->cancel();
    fail(urlError(URLErrorCode::cancelled, "The transfer was cancelled"));
}

std::optional<std::string> SSHttpFetcher::resultToString(const Data& bytes) {
    std::string text = stringFromData(bytes);
    if (!isValidUTF8(text)) return std::nullopt;
    return text;
}

void SSHttpFetcher::didSendBodyData(NSURLConnection&, std::int64_t, std::int64_t totalBytesWritten,
                                    std::int64_t totalBytesExpectedToWrite) {
    reportProgress(static_cast<float>(totalBytesWritten) / static_cast<float>(totalBytesExpectedToWrite));
}

void SSHttpFetcher::didReceiveResponse(NSURLConnection&, const HTTPURLResponse& response) {
    data_ = Data();
    response_ = response;
    length_ = static_cast<double>(response.expectedContentLength());
}

void SSHttpFetcher::didReceiveData(NSURLConnection& connection, const Data& bytes) {
    received_ += static_cast<std::int64_t>(bytes.size());
    if (destination_) {
        if (auto written = destination_->append(bytes.data(), bytes.size()); !written) {
            connection.cancel();
            // The cause alone: the caller names the file as its user knows it.
            return fail(urlError(URLErrorCode::cannotWriteToFile, written.error().localizedDescription));
        }
    } else {
        if (!data_) data_ = Data();
        data_->insert(data_->end(), bytes.begin(), bytes.end());
    }
    reportProgress(static_cast<float>(received_) / static_cast<float>(length_));
}

void SSHttpFetcher::didFailWithError(NSURLConnection&, const Error& error) {
    fail(error);
}

void SSHttpFetcher::fail(Error error) {
    error_ = std::move(error);
    data_.reset();
    finish();
}

void SSHttpFetcher::connectionDidFinishLoading(NSURLConnection&) {
    if (destination_) {
        // Named only now that it is whole.
        if (auto kept = destination_->keepAs(destinationPath_); !kept)
            return fail(urlError(URLErrorCode::cannotWriteToFile, kept.error().localizedDescription));
    }
    finish();
}

void SSHttpFetcher::finish() {
    destination_.reset();
    // The handler usually holds this fetcher; letting it go first ends that cycle.
    auto completionHandler = std::move(completionHandler_);
    completionHandler_ = nullptr;
    if (completionHandler) completionHandler();
}
