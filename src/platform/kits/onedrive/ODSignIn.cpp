#include "platform/kits/onedrive/ODSignIn.h"

#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/net/URLSession.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cctype>

namespace {

ODError signInError(ODErrorKind kind, std::string description, std::string serviceCode = "") {
    return ODError{kind, std::move(description), 0, std::move(serviceCode)};
}

// Whether the callback came to the registered redirect address (scheme and host compared without case).
bool isRedirectAddress(const URL& callback, const std::string& redirectURI) {
    const std::string arrived = OAuthHelper::addressWithoutQuery(callback.absoluteString());
    const auto schemeEnd = redirectURI.find("://");
    if (schemeEnd == std::string::npos) return arrived == redirectURI;
    const auto authorityEnd = redirectURI.find('/', schemeEnd + 3);
    const std::string head = redirectURI.substr(0, authorityEnd);
    const std::string tail = authorityEnd == std::string::npos ? "" : redirectURI.substr(authorityEnd);
    return arrived.size() >= head.size() &&
           asciiLowercased(arrived.substr(0, head.size())) == asciiLowercased(head) &&
           arrived.substr(head.size()) == tail;
}

} // namespace

ODSignIn::ODSignIn(ODAppConfiguration configuration) : configuration_(std::move(configuration)) {}

std::vector<std::string> ODSignIn::serviceScopes(const std::vector<std::string>& scopes) {
    std::vector<std::string> asked;
    for (const auto& scope : scopes) {
        if (scope == "onedrive.readwrite") {
            asked.insert(asked.end(), {"Files.ReadWrite", "offline_access"});
        } else {
            asked.push_back(scope);
        }
    }
    return asked;
}

std::shared_ptr<UIWindow>
ODSignIn::presentationAnchorForWebAuthenticationSession(ASWebAuthenticationSession&) {
    auto& application = UIApplication::sharedApplication();
    if (auto key = application.keyWindow()) return key;
    const auto shown = application.windows();
    return shown.empty() ? nullptr : shown.front();
}

void ODSignIn::start(TokensCompletion completion) {
    ASSERT_MAIN_THREAD();
    if (configuration_.applicationID.empty() || configuration_.redirectURI.empty()) {
        completion(std::nullopt,
                   signInError(ODErrorKind::authentication,
                               "OneDrive sign-in is not set up: the application id or the redirect "
                               "address is missing from the service configuration"));
        return;
    }
    auto state = OAuthHelper::makeState();
    auto verifier = OAuthHelper::makeCodeVerifier();
    if (!state || !verifier) {
        completion(std::nullopt,
                   signInError(ODErrorKind::authentication, "The sign-in could not be prepared"));
        return;
    }
    const std::string address = OAuthHelper::authorizationAddress(
        configuration_.loginBaseURL + "/authorize",
        {{"client_id", configuration_.applicationID},
         {"response_type", "code"},
         {"redirect_uri", configuration_.redirectURI},
         {"response_mode", "query"},
         {"scope", OAuthHelper::scopeValue(serviceScopes(configuration_.scopes))},
         {"state", *state},
         {"code_challenge", OAuthHelper::codeChallengeForVerifier(*verifier)},
         {"code_challenge_method", std::string(OAuthHelper::codeChallengeMethod)}});
    auto session = std::make_shared<ASWebAuthenticationSession>(
        URL::URLWithString(address), URL::URLWithString(configuration_.redirectURI).scheme(),
        [self = shared_from_this(), sentState = *state, verifier = *verifier,
         completion](const std::optional<URL>& callbackURL, const std::optional<Error>& error) {
            self->finishSheet(callbackURL, error, sentState, verifier, completion);
        });
    session->presentationContextProvider = shared_from_this();
    session->start();
}

void ODSignIn::finishSheet(const std::optional<URL>& callbackURL, const std::optional<Error>& error,
                           const std::string& sentState, const std::string& verifier,
                           const TokensCompletion& completion) {
    if (error || !callbackURL) {
        const bool cancelled =
            error && error->code == static_cast<int>(ASWebAuthenticationSessionErrorCode::canceledLogin);
        completion(std::nullopt,
                   signInError(cancelled ? ODErrorKind::signInCanceled : ODErrorKind::authentication,
                               error ? error->localizedDescription : "The sign-in ended"));
        return;
    }
    if (!isRedirectAddress(*callbackURL, configuration_.redirectURI)) {
        completion(std::nullopt,
                   signInError(ODErrorKind::authentication,
                               "The sign-in returned to an address that is not the registered one"));
        return;
    }
    const auto callback = OAuthHelper::parseCallback(*callbackURL);
    if (!callback || callback->state != sentState) {
        completion(std::nullopt,
                   signInError(ODErrorKind::authentication,
                               "The sign-in answer does not belong to the sign-in that was started"));
        return;
    }
    if (callback->error) {
        const bool denied = *callback->error == "access_denied";
        const std::string description = callback->errorDescription.value_or(*callback->error);
        completion(std::nullopt,
                   signInError(denied ? ODErrorKind::signInCanceled : ODErrorKind::authentication,
                               denied ? "The access was not granted: " + description : description,
                               *callback->error));
        return;
    }
    if (!callback->code || callback->code->empty()) {
        completion(std::nullopt,
                   signInError(ODErrorKind::authentication, "The sign-in answer carries no code"));
        return;
    }
    exchangeCode(*callback->code, verifier, completion);
}

void ODSignIn::exchangeCode(const std::string& code, const std::string& verifier,
                            TokensCompletion completion) {
    postTokenGrant(configuration_,
                   {{"client_id", configuration_.applicationID},
                    {"scope", OAuthHelper::scopeValue(serviceScopes(configuration_.scopes))},
                    {"code", code},
                    {"redirect_uri", configuration_.redirectURI},
                    {"grant_type", "authorization_code"},
                    {"code_verifier", verifier}},
                   ODErrorKind::authentication, std::move(completion));
}

void ODSignIn::renew(const ODAppConfiguration& configuration, const std::string& refreshToken,
                     TokensCompletion completion) {
    postTokenGrant(configuration,
                   {{"client_id", configuration.applicationID},
                    {"scope", OAuthHelper::scopeValue(serviceScopes(configuration.scopes))},
                    {"refresh_token", refreshToken},
                    {"grant_type", "refresh_token"}},
                   ODErrorKind::transferFailed, std::move(completion));
}

void ODSignIn::postTokenGrant(const ODAppConfiguration& configuration,
                              const std::vector<URLQueryItem>& fields, ODErrorKind noAnswerKind,
                              TokensCompletion completion) {
    OAuthHelper::requestTokens(
        URLSession::sharedSession(), configuration.loginBaseURL + "/token", fields,
        [noAnswerKind, completion](const OAuthTokenReply& reply) {
            if (!reply.answered())
                return completion(std::nullopt,
                                  signInError(noAnswerKind, reply.error
                                                                ? reply.error->localizedDescription
                                                                : "The sign-in service did not answer"));
            const auto& answer = reply.answer;
            if (answer.kind == OAuthTokenAnswer::Kind::granted)
                return completion(answer.tokens, std::nullopt);
            if (answer.kind == OAuthTokenAnswer::Kind::refused)
                return completion(
                    std::nullopt,
                    ODError{ODErrorKind::authentication,
                            answer.errorDescription.empty() ? answer.error : answer.errorDescription,
                            reply.statusCode(), answer.error});
            completion(std::nullopt, ODError{ODErrorKind::authentication,
                                             "The sign-in service's answer cannot be read (HTTP " +
                                                 std::to_string(reply.statusCode()) + ")",
                                             reply.statusCode(), ""});
        });
}
