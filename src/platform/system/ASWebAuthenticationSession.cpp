#include "platform/system/ASWebAuthenticationSession.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/system/SystemNotice.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// The one sheet on show. Main thread only.
std::shared_ptr<ASWebAuthenticationSession>& waitingSession() {
    static Shared<std::shared_ptr<ASWebAuthenticationSession>> waiting;
    return *waiting;
}

bool sameScheme(const std::string& left, const std::string& right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// An address printed on one console line: http or https, with nothing that could break or fake a line.
bool isPrintableWebAddress(const URL& url) {
    const std::string scheme = url.scheme();
    if (!sameScheme(scheme, "http") && !sameScheme(scheme, "https")) return false;
    const std::string text = url.absoluteString();
    return std::none_of(text.begin(), text.end(),
                        [](unsigned char character) { return character <= ' ' || character == 0x7F; });
}

Error sheetError(ASWebAuthenticationSessionErrorCode code, std::string description) {
    return Error{std::move(description), static_cast<int>(code)};
}

} // namespace

ASWebAuthenticationSession::ASWebAuthenticationSession(URL url, std::string callbackURLScheme,
                                                       CompletionHandler completionHandler)
    : url_(std::move(url)), callbackURLScheme_(std::move(callbackURLScheme)),
      completionHandler_(std::move(completionHandler)) {}

bool ASWebAuthenticationSession::start() {
    ASSERT_MAIN_THREAD();
    if (started_) return false;
    started_ = true;
    auto provider = presentationContextProvider.lock();
    if (!provider || !provider->presentationAnchorForWebAuthenticationSession(*this)) {
        return refuse(ASWebAuthenticationSessionErrorCode::presentationContextNotProvided,
                      "The sign-in sheet has no window to be shown over");
    }
    if (waitingSession()) {
        return refuse(ASWebAuthenticationSessionErrorCode::presentationContextInvalid,
                      "Another sign-in sheet is already waiting");
    }
    if (!isPrintableWebAddress(url_)) {
        return refuse(ASWebAuthenticationSessionErrorCode::presentationContextInvalid,
                      "The sign-in address is not an http or https address");
    }
    waitingSession() = shared_from_this();
    SystemNotice::post(std::string(consoleLinePrefix) + url_.absoluteString());
    return true;
}

bool ASWebAuthenticationSession::refuse(ASWebAuthenticationSessionErrorCode code, const std::string& reason) {
    // As on the phone, the completion hears why, after start() has returned.
    DispatchQueue::main().async([session = shared_from_this(), error = sheetError(code, reason)] {
        session->complete(std::nullopt, error);
    });
    return false;
}

void ASWebAuthenticationSession::cancel() {
    ASSERT_MAIN_THREAD();
    if (waitingSession().get() != this) return;
    waitingSession().reset();
    complete(std::nullopt,
             sheetError(ASWebAuthenticationSessionErrorCode::canceledLogin, "The sign-in was cancelled"));
}

bool ASWebAuthenticationSession::handleOpenedURL(const URL& url) {
    ASSERT_MAIN_THREAD();
    const auto session = waitingSession();
    if (!session || !sameScheme(url.scheme(), session->callbackURLScheme_)) return false;
    waitingSession().reset();
    session->complete(url, std::nullopt);
    return true;
}

bool ASWebAuthenticationSession::cancelWaitingSession() {
    ASSERT_MAIN_THREAD();
    const auto session = waitingSession();
    if (!session) return false;
    session->cancel();
    return true;
}

void ASWebAuthenticationSession::complete(const std::optional<URL>& callbackURL,
                                          const std::optional<Error>& error) {
    // Let go of what the handler holds once it has run, so the session holds nothing afterwards.
    if (auto handler = std::exchange(completionHandler_, nullptr)) handler(callbackURL, error);
}
