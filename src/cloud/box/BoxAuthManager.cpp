#include "cloud/box/BoxAuthManager.h"

#include "cloud/box/BoxEndpoints.h"
#include "cloud/box/BoxRecordReader.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/UTF8.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/net/URLSession.h"
#include "platform/net/WebAddress.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "shared/BoxClientValues.h"
#include <utility>

namespace {

std::string reasonOf(const std::optional<Error>& error) {
    return error ? error->localizedDescription : "unknown";
}

// The raw refresh answer as its console line shows it: tokens hidden, nothing that is not JSON quoted.
std::string refreshAnswerForConsole(const Data& body) {
    const std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    if (!isValidUTF8(text)) return "No readable response";
    if (auto shown = OAuthHelper::tokenAnswerForConsole(text)) return *shown;
    return "(" + std::to_string(body.size()) + " bytes that are not a JSON object)";
}

const nlohmann::json* stringMember(const nlohmann::json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? &*found : nullptr;
}

} // namespace

std::shared_ptr<BoxAuthManager> BoxAuthManager::shared() {
    static Shared<std::shared_ptr<BoxAuthManager>> instance(std::make_shared<BoxAuthManager>());
    return *instance;
}

BoxAuthManager::BoxAuthManager()
    : BoxAuthManager(boxClientID().value_or(""), boxClientSecret().value_or(""),
                     boxRedirectURI().value_or("")) {}

// The renewal asks the manager only while the manager runs a refresh, which keeps it alive.
BoxAuthManager::BoxAuthManager(std::string clientID, std::string clientSecret, std::string redirectURI)
    : clientID(std::move(clientID)), clientSecret(std::move(clientSecret)),
      redirectURI(std::move(redirectURI)),
      renewal_(std::make_shared<TokenRenewal<Error>>(
          [this](const std::optional<std::string>&, std::function<void(TokenRenewal<Error>::Outcome)> done) {
              postRefreshGrant(std::move(done));
          },
          TokenRenewal<Error>::Store(), TokenRenewal<Error>::RefusedGrantPolicy())) {}

std::optional<std::string> BoxAuthManager::storedAccessToken() {
    return Keychain::shared().stringForAccount(std::string(accessTokenAccount));
}

std::optional<std::string> BoxAuthManager::storedRefreshToken() {
    return Keychain::shared().stringForAccount(std::string(refreshTokenAccount));
}

void BoxAuthManager::setSignInNotSavedHandler(std::function<void()> handler) {
    std::lock_guard lock(tokenStoreMutex_);
    signInNotSavedHandler_ = std::move(handler);
}

void BoxAuthManager::login(TokenCompletion completion) {
    auto state = OAuthHelper::makeState();
    if (!state) {
        consoleLog("❌ Auth failed: " + state.error().localizedDescription);
        completion(std::nullopt);
        return;
    }
    const std::string address = OAuthHelper::authorizationAddress(
        boxAuthorizationAddress("/api/oauth2/authorize"), {{"response_type", "code"},
                                                           {"client_id", clientID},
                                                           {"redirect_uri", redirectURI},
                                                           {"state", *state}});
    if (!isWellFormedAddress(address)) {
        completion(std::nullopt);
        return;
    }
    auto session = std::make_shared<ASWebAuthenticationSession>(
        URL::URLWithString(address), std::string(callbackURLScheme),
        [self = shared_from_this(), sentState = *state, completion](const std::optional<URL>& callbackURL,
                                                                    const std::optional<Error>& error) {
            self->handleAuthCallback(callbackURL, error, sentState, completion);
        });
    session->presentationContextProvider = shared();
    session->setPrefersEphemeralWebBrowserSession(false);
    session->start();
}

void BoxAuthManager::handleAuthCallback(const std::optional<URL>& callbackURL,
                                        const std::optional<Error>& error, const std::string& sentState,
                                        TokenCompletion completion) {
    if (error || !callbackURL) {
        consoleLog("❌ Auth failed: " + reasonOf(error));
        completion(std::nullopt);
        return;
    }
    const auto callback = OAuthHelper::parseCallback(*callbackURL);
    if (!callback || queryItemsFromQuery(callbackURL->query()).empty()) {
        completion(std::nullopt);
        return;
    }
    // Only the sign-in this sheet started may finish here: a callback brought by anyone else is refused.
    if (callback->state != sentState) {
        consoleLog("❌ Auth failed: the callback does not carry the state this sign-in sent");
        completion(std::nullopt);
        return;
    }
    if (!callback->code || callback->code->empty()) {
        completion(std::nullopt);
        return;
    }
    consoleLog("✅ Auth Code: " + std::string(OAuthHelper::hiddenSecret));
    exchangeCodeForToken(*callback->code, std::move(completion));
}

void BoxAuthManager::exchangeCodeForToken(const std::string& code, TokenCompletion completion) {
    OAuthHelper::requestTokens(
        URLSession::sharedSession(), boxAPIAddress("/oauth2/token"),
        {{"grant_type", "authorization_code"},
         {"code", code},
         {"client_id", clientID},
         {"client_secret", clientSecret}},
        [self = shared_from_this(), completion = std::move(completion)](const OAuthTokenReply& reply) {
            self->handleTokenResponse(reply.data, reply.response, reply.error, completion);
        });
}

void BoxAuthManager::handleTokenResponse(const std::optional<Data>& data,
                                         const std::optional<HTTPURLResponse>&,
                                         const std::optional<Error>& error,
                                         const TokenCompletion& completion) {
    if (!data) {
        consoleLog("❌ Token exchange failed: " + reasonOf(error));
        completion(std::nullopt);
        return;
    }
    const auto answer = OAuthHelper::parseTokenAnswer(
        std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    if (answer.kind != OAuthTokenAnswer::Kind::granted || !answer.tokens.refreshToken) {
        consoleLog("⚠️ Could not parse token response");
        completion(std::nullopt);
        return;
    }
    const bool stored = storeTokens(answer.tokens.accessToken, *answer.tokens.refreshToken);
    std::function<void()> notSaved;
    {
        std::lock_guard lock(tokenStoreMutex_);
        notSaved = std::exchange(signInNotSavedHandler_, {});
    }
    if (!stored) {
        if (notSaved) notSaved();
        completion(std::nullopt);
        return;
    }
    consoleLog("✅ Logged in — Access Token: " + std::string(OAuthHelper::hiddenSecret));
    completion(answer.tokens.accessToken);
}

void BoxAuthManager::refreshAccessToken(TokenCompletion completion) {
    // The service takes each refresh token once: a second request with it would be refused and sign the
    // user out, so later callers wait for the refresh on its way.
    renewal_->renew(std::nullopt, [completion](const std::optional<std::string>& accessToken, const auto&) {
        completion(accessToken);
    });
}

void BoxAuthManager::postRefreshGrant(std::function<void(TokenRenewal<Error>::Outcome)> done) {
    using Outcome = TokenRenewal<Error>::Outcome;
    const auto refreshToken = storedRefreshToken();
    if (!refreshToken) {
        consoleLog("⚠️ No refresh token stored. Need login again.");
        return done(Outcome::failed(std::nullopt));
    }
    OAuthHelper::requestTokens(
        URLSession::sharedSession(), boxAPIAddress("/oauth2/token"),
        {{"grant_type", "refresh_token"},
         {"refresh_token", *refreshToken},
         {"client_id", clientID},
         {"client_secret", clientSecret}},
        [self = shared_from_this(), sent = *refreshToken, done](const OAuthTokenReply& reply) {
            self->handleRefreshResponse(
                reply.data, reply.response, reply.error, sent,
                [done](const std::optional<std::string>& accessToken) {
                    if (!accessToken) return done(Outcome::failed(std::nullopt));
                    done(Outcome::granted({*accessToken, std::nullopt, std::nullopt}));
                });
        });
}

void BoxAuthManager::handleRefreshResponse(const std::optional<Data>& data,
                                           const std::optional<HTTPURLResponse>&,
                                           const std::optional<Error>& error,
                                           const std::string& sentRefreshToken,
                                           const TokenCompletion& completion) {
    if (!data) {
        consoleLog("❌ Refresh failed: " + reasonOf(error));
        completion(std::nullopt);
        return;
    }
    consoleLog("🔎 Refresh raw response:");
    consoleLog(refreshAnswerForConsole(*data));
    auto document = BoxRecordReader::parseDocument(*data);
    if (!document) {
        consoleLog("❌ JSON parse error: " + document.error().localizedDescription);
        completion(std::nullopt);
        return;
    }
    if (!document->is_object()) {
        completion(std::nullopt);
        return;
    }
    if (const nlohmann::json* oauthError = stringMember(*document, "error")) {
        const nlohmann::json* description = stringMember(*document, "error_description");
        consoleLog("❌ OAuth Error: " + oauthError->get<std::string>());
        consoleLog("❌ Description: " + (description ? description->get<std::string>() : std::string()));
        if (oauthError->get_ref<const std::string&>() == "invalid_grant") {
            std::lock_guard lock(tokenStoreMutex_);
            if (storedRefreshToken() == sentRefreshToken) {
                Keychain::shared().removeAccount(std::string(accessTokenAccount));
                Keychain::shared().removeAccount(std::string(refreshTokenAccount));
            }
        }
        completion(std::nullopt);
        return;
    }
    const nlohmann::json* accessToken = stringMember(*document, "access_token");
    const nlohmann::json* refreshToken = stringMember(*document, "refresh_token");
    if (!accessToken || !refreshToken ||
        !storeTokens(accessToken->get<std::string>(), refreshToken->get<std::string>())) {
        completion(std::nullopt);
        return;
    }
    consoleLog("✅ Token refreshed");
    completion(accessToken->get<std::string>());
}

bool BoxAuthManager::storeTokens(const std::string& accessToken, const std::string& refreshToken) {
    std::lock_guard lock(tokenStoreMutex_);
    if (Keychain::shared().setString(accessToken, std::string(accessTokenAccount)) &&
        Keychain::shared().setString(refreshToken, std::string(refreshTokenAccount)))
        return true;
    // Half a pair would sign the user in with a refresh token that no longer belongs to it.
    Keychain::shared().removeAccount(std::string(accessTokenAccount));
    Keychain::shared().removeAccount(std::string(refreshTokenAccount));
    consoleLog("❌ Could not store the Box tokens in the keychain");
    return false;
}

void BoxAuthManager::clearTokens() {
    std::lock_guard lock(tokenStoreMutex_);
    Keychain::shared().removeAccount(std::string(accessTokenAccount));
    Keychain::shared().removeAccount(std::string(refreshTokenAccount));
}

AuthorizedExchange<Error> BoxAuthManager::apiExchange() const {
    // The keychain holds the tokens: every refusal renews (joining a refresh on its way).
    return AuthorizedExchange<Error>(renewal_, {boxAPIAddress("")}, "Bearer ", RefusedTokenRenewal::always);
}

std::vector<std::string> BoxAuthManager::formEncode(const std::vector<URLQueryItem>& pairs) {
    std::vector<std::string> texts;
    texts.reserve(pairs.size());
    for (const auto& pair : pairs)
        texts.push_back(queryFromItems({pair}));
    return texts;
}

std::shared_ptr<UIWindow>
BoxAuthManager::presentationAnchorForWebAuthenticationSession(ASWebAuthenticationSession&) {
    return keyWindowAnchor();
}

std::shared_ptr<UIWindow> BoxAuthManager::keyWindowAnchor() {
    const auto scenes = UIApplication::sharedApplication().connectedScenes();
    const auto scene = scenes.empty() ? nullptr : std::dynamic_pointer_cast<UIWindowScene>(scenes.front());
    if (scene) {
        for (const auto& window : scene->windows()) {
            if (!window->isKeyWindow()) continue;
            if (const auto root = window->rootViewController())
                root->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
            return window;
        }
    }
    return std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
}
