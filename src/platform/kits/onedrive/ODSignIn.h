#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/kits/onedrive/ODAppConfiguration.h"
#include "platform/kits/onedrive/ODError.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/system/ASWebAuthenticationPresentationContextProviding.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Microsoft account sign-in of the OneDrive kit: OAuth 2 with the authorization-code grant and PKCE on
// the Microsoft identity platform. start() opens the sign-in sheet on "<login>/authorize" with the
// application id, the redirect address, the scopes, a fresh state and the S256 challenge of a fresh
// verifier; the callback must come to the redirect address with that state; its code is exchanged at
// "<login>/token" with the verifier. renew() posts the refresh-token grant. Nothing here stores or logs a
// token: the caller keeps what it is given.
//
// Make it with std::make_shared. start() on the main thread, once. The completion runs once: on the main
// thread when the sheet ends without a usable callback, else on the shared URLSession's callback queue.
class ODSignIn : public ASWebAuthenticationPresentationContextProviding,
                 public std::enable_shared_from_this<ODSignIn> {
  public:
    using TokensCompletion =
        std::function<void(std::optional<OAuthTokens> tokens, std::optional<ODError> error)>;

    explicit ODSignIn(ODAppConfiguration configuration);

    // A cancelled sheet, or the service's "access_denied", is ODErrorKind::signInCanceled; every other
    // failure is ODErrorKind::authentication.
    void start(TokensCompletion completion);

    // Any thread. The completion runs on the shared URLSession's callback queue: tokens, or an
    // authentication error when the service refuses the grant (serviceCode "invalid_grant" when the refresh
    // token is no longer good), or transferFailed when no answer came.
    static void renew(const ODAppConfiguration& configuration, const std::string& refreshToken,
                      TokensCompletion completion);

    // The scopes asked of the service for the application's scope names: "onedrive.readwrite" is
    // "Files.ReadWrite" and "offline_access"; other names go as they are.
    static std::vector<std::string> serviceScopes(const std::vector<std::string>& scopes);

    // The key window, else the first window shown.
    std::shared_ptr<UIWindow>
    presentationAnchorForWebAuthenticationSession(ASWebAuthenticationSession&) override;

  private:
    void finishSheet(const std::optional<URL>& callbackURL, const std::optional<Error>& error,
                     const std::string& sentState, const std::string& verifier,
                     const TokensCompletion& completion);
    void exchangeCode(const std::string& code, const std::string& verifier, TokensCompletion completion);
    static void postTokenGrant(const ODAppConfiguration& configuration,
                               const std::vector<URLQueryItem>& fields, ODErrorKind failureKind,
                               TokensCompletion completion);

    const ODAppConfiguration configuration_;
};
