#include "cloud/sugarsync/SSHttpFetcher.h"

#include "platform/net/NSURLConnection.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/kits/ftp/TextEncoding.h"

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

void SSHttpFetcher::get(CompletionHandler completionHandler) {
    createRequestForMethod("GET", std::nullopt, std::move(completionHandler));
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
    completionHandler_ = std::move(completionHandler);
    data_ = Data();
}

void SSHttpFetcher::execute() {
    ASSERT_MAIN_THREAD();
    NSURLConnection::connectionWithRequest(request_, shared_from_this());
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

void SSHttpFetcher::didReceiveData(NSURLConnection&, const Data& bytes) {
    if (!data_) data_ = Data();
    data_->insert(data_->end(), bytes.begin(), bytes.end());
    reportProgress(static_cast<float>(data_->size()) / static_cast<float>(length_));
}

void SSHttpFetcher::didFailWithError(NSURLConnection&, const Error& error) {
    error_ = error;
    data_.reset();
    finish();
}

void SSHttpFetcher::connectionDidFinishLoading(NSURLConnection&) {
    finish();
}

void SSHttpFetcher::finish() {
    // The handler usually holds this fetcher; letting it go first ends that cycle.
    auto completionHandler = std::move(completionHandler_);
    completionHandler_ = nullptr;
    if (completionHandler) completionHandler();
}
