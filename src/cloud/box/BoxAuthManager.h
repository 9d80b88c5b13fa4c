#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/kits/AuthorizedExchange.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"
#include "platform/system/ASWebAuthenticationPresentationContextProviding.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class UIWindow;

// Signs the user in to Box with OAuth 2 (authorization-code grant) through the sign-in sheet, keeps the
// access and refresh tokens in the keychain store, renews them, and forgets them. "Signed in" means an
// access token is stored (storedAccessToken()).
//
// Threads: login() on the main thread; refreshAccessToken() and clearTokens() from any thread. Completions
// arrive on the thread each member names; callers hop to the main queue before touching the interface.
// Make instances with std::make_shared (the sheet and the answers keep the manager while they run).
class BoxAuthManager : public ASWebAuthenticationPresentationContextProviding,
                       public std::enable_shared_from_this<BoxAuthManager> {
  public:
    // The new access token (both tokens already stored), or none on any failure.
    using TokenCompletion = std::function<void(const std::optional<std::string>& accessToken)>;

    static constexpr std::string_view callbackURLScheme = "myboxapp";
    // The keychain accounts of the two tokens.
    static constexpr std::string_view accessTokenAccount = "box_access_token";
    static constexpr std::string_view refreshTokenAccount = "box_refresh_token";

    // The one process-wide instance, made on first use with the configured client values.
    static std::shared_ptr<BoxAuthManager> shared();

    // The client values of the service configuration (boxClientID, boxClientSecret, boxRedirectURI), read
    // now; "" where one is missing.
    BoxAuthManager();
    BoxAuthManager(std::string clientID, std::string clientSecret, std::string redirectURI);

    const std::string clientID;
    const std::string clientSecret;
    const std::string redirectURI;

    static std::optional<std::string> storedAccessToken();
    static std::optional<std::string> storedRefreshToken();

    // Opens the sign-in sheet on the authorization address, with a fresh state. The completion runs at once
    // when the address cannot be formed; on the main thread when the sheet ends without a usable callback;
    // on the shared URLSession's callback queue after the code exchange.
    void login(TokenCompletion completion);
    // Heard (on the thread of the token answer) when the next sign-in's tokens were granted but the keychain
    // store could not keep them, just before its completion hears none; used once, by that sign-in's answer.
    // Any thread.
    void setSignInNotSavedHandler(std::function<void()> handler);
    // The sheet's end: refuses a callback whose state is not sentState, then exchanges the first code.
    void handleAuthCallback(const std::optional<URL>& callbackURL, const std::optional<Error>& error,
                            const std::string& sentState, TokenCompletion completion);
    // Posts the authorization-code grant; the completion runs on the shared URLSession's callback queue.
    void exchangeCodeForToken(const std::string& code, TokenCompletion completion);
    void handleTokenResponse(const std::optional<Data>& data, const std::optional<HTTPURLResponse>& response,
                             const std::optional<Error>& error, const TokenCompletion& completion);

    // Renews both tokens with the stored refresh token, through TokenRenewal. One refresh runs at a time: a
    // caller that comes while one is on its way gets that one's result. The completion runs at once when no
    // refresh token is stored, else on the shared URLSession's callback queue.
    void refreshAccessToken(TokenCompletion completion);
    // Reads the answer to the refresh grant that sent sentRefreshToken. "invalid_grant" signs the user out
    // only while that token is still the stored one: an answer to an older token leaves newer tokens alone.
    void handleRefreshResponse(const std::optional<Data>& data,
                               const std::optional<HTTPURLResponse>& response,
                               const std::optional<Error>& error, const std::string& sentRefreshToken,
                               const TokenCompletion& completion);

    // Removes both tokens.
    void clearTokens();

    // The authorised exchange with the API host (read now) of a token the caller holds: a refused token is
    // renewed through this manager's refresh, shared with every caller waiting for it.
    AuthorizedExchange<Error> apiExchange() const;

    // One "name=value" text per pair, both escaped, in the pairs' order; callers join them with "&".
    static std::vector<std::string> formEncode(const std::vector<URLQueryItem>& pairs);

    std::shared_ptr<UIWindow>
    presentationAnchorForWebAuthenticationSession(ASWebAuthenticationSession&) override;
    // The key window of the first window scene, its root shown full screen; else a new window. Main thread.
    std::shared_ptr<UIWindow> keyWindowAnchor();

  private:
    bool storeTokens(const std::string& accessToken, const std::string& refreshToken);
    // The refresh grant with the refresh token stored when it starts (one that ended a moment ago has
    // stored a new one and spent the one it sent).
    void postRefreshGrant(std::function<void(TokenRenewal<Error>::Outcome)> done);

    // Token writes and the check before an "invalid_grant" removal happen under this lock.
    std::mutex tokenStoreMutex_;
    std::function<void()> signInNotSavedHandler_; // guarded by tokenStoreMutex_
    // The store is the keychain, and the answer reader stores and forgets the tokens itself: the renewal
    // only lets one refresh run at a time.
    const std::shared_ptr<TokenRenewal<Error>> renewal_;
};
