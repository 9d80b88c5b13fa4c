#include "platform/kits/dropbox/DBClientsManager.h"

#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/kits/dropbox/DBTokenEndpoint.h"
#include "platform/security/Keychain.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

struct PendingAuthorization {
    std::string state;
    std::string codeVerifier;
};

struct KitState {
    DBAppConfiguration configuration;
    std::shared_ptr<DBUserClient> authorizedClient;
    std::optional<PendingAuthorization> pending;
};

KitState& kitState() {
    static Shared<KitState> kit;
    return *kit;
}

// The address without its query and fragment, the scheme and host compared without case.
std::string comparableAddress(const URL& url) {
    std::string text = url.absoluteString();
    text = text.substr(0, text.find_first_of("?#"));
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos) return asciiLowercased(text);
    const auto pathStart = text.find('/', schemeEnd + 3);
    return asciiLowercased(text.substr(0, pathStart)) +
           (pathStart == std::string::npos ? "" : text.substr(pathStart));
}

DBOAuthResult failure(std::string description) {
    return DBOAuthResult{DBOAuthResult::Kind::error, std::move(description)};
}

void report(const std::function<void(const DBOAuthResult&)>& completion, DBOAuthResult result) {
    DispatchQueue::main().async([completion, result = std::move(result)] {
        if (completion) completion(result);
    });
}

// Keeps the granted tokens and makes the client; when the keychain store takes only part of them, it keeps
// neither.
bool storeTokens(const OAuthTokens& tokens) {
    auto& keychain = Keychain::shared();
    const bool stored =
        keychain.setString(tokens.accessToken, DBUserClient::accessTokenAccount) &&
        (!tokens.refreshToken || keychain.setString(*tokens.refreshToken, DBUserClient::refreshTokenAccount));
    if (!stored) {
        (void)keychain.removeAccount(DBUserClient::accessTokenAccount);
        (void)keychain.removeAccount(DBUserClient::refreshTokenAccount);
        return false;
    }
    if (!tokens.refreshToken) (void)keychain.removeAccount(DBUserClient::refreshTokenAccount);
    kitState().authorizedClient =
        std::make_shared<DBUserClient>(kitState().configuration, tokens.accessToken, tokens.refreshToken);
    return true;
}

} // namespace

void DBClientsManager::setupWithAppKey(const DBAppConfiguration& configuration) {
    ASSERT_MAIN_THREAD();
    auto& kit = kitState();
    kit.configuration = configuration;
    kit.pending.reset();
    const auto& keychain = Keychain::shared();
    auto accessToken = keychain.stringForAccount(DBUserClient::accessTokenAccount);
    auto refreshToken = keychain.stringForAccount(DBUserClient::refreshTokenAccount);
    if (accessToken && accessToken->empty()) accessToken.reset();
    if (refreshToken && refreshToken->empty()) refreshToken.reset();
    kit.authorizedClient = accessToken || refreshToken
                               ? std::make_shared<DBUserClient>(configuration, accessToken, refreshToken)
                               : nullptr;
}

const DBAppConfiguration& DBClientsManager::configuration() {
    ASSERT_MAIN_THREAD();
    return kitState().configuration;
}

std::string DBClientsManager::redirectScheme() {
    ASSERT_MAIN_THREAD();
    const std::string address = kitState().configuration.redirectAddress();
    const auto schemeEnd = address.find(':');
    return schemeEnd == std::string::npos ? "" : address.substr(0, schemeEnd);
}

void DBClientsManager::authorizeFromController(const OpenURLHandler& openURL) {
    ASSERT_MAIN_THREAD();
    auto& kit = kitState();
    auto authorizationState = OAuthHelper::makeState();
    auto verifier = OAuthHelper::makeCodeVerifier();
    if (!authorizationState || !verifier || kit.configuration.appKey.empty()) return;
    kit.pending = PendingAuthorization{*authorizationState, *verifier};
    const std::string address = OAuthHelper::authorizationAddress(
        kit.configuration.webBaseURL + "/oauth2/authorize",
        {{"client_id", kit.configuration.appKey},
         {"response_type", "code"},
         {"redirect_uri", kit.configuration.redirectAddress()},
         {"code_challenge", OAuthHelper::codeChallengeForVerifier(*verifier)},
         {"code_challenge_method", std::string(OAuthHelper::codeChallengeMethod)},
         {"token_access_type", "offline"},
         {"state", *authorizationState}});
    if (openURL) openURL(URL::URLWithString(address));
}

bool DBClientsManager::handleRedirectURL(const URL& url,
                                         std::function<void(const DBOAuthResult&)> completion) {
    ASSERT_MAIN_THREAD();
    auto& kit = kitState();
    const std::string redirect = kit.configuration.redirectAddress();
    if (redirect.empty() || url.isFileURL() ||
        comparableAddress(url) != comparableAddress(URL::URLWithString(redirect)))
        return false;
    const auto callback = OAuthHelper::parseCallback(url);
    if (!callback || !kit.pending || callback->state != kit.pending->state) {
        // A redirect no authorization of this process asked for signs no one in.
        report(completion, failure("No Dropbox authorization is waiting for this redirect"));
        return true;
    }
    const PendingAuthorization pending = *kit.pending;
    kit.pending.reset();
    if (callback->error) {
        if (*callback->error == "access_denied")
            report(completion, DBOAuthResult{DBOAuthResult::Kind::cancel, ""});
        else
            report(completion, failure("The authorization failed: " + *callback->error));
        return true;
    }
    if (!callback->code || callback->code->empty()) {
        report(completion, failure("The authorization answer carries no code"));
        return true;
    }
    DBTokenEndpoint::exchangeCode(
        kit.configuration, *callback->code, pending.codeVerifier,
        [completion](std::optional<OAuthTokens> tokens, std::optional<DBRequestError> error) {
            if (!tokens) {
                report(completion,
                       failure("The code was not exchanged: " + (error ? error->text : std::string())));
                return;
            }
            if (!storeTokens(*tokens)) {
                auto notSaved = failure("The Dropbox sign-in could not be stored");
                notSaved.signInSaved = false;
                report(completion, std::move(notSaved));
                return;
            }
            report(completion, DBOAuthResult{DBOAuthResult::Kind::success, ""});
        });
    return true;
}

std::shared_ptr<DBUserClient> DBClientsManager::authorizedClient() {
    ASSERT_MAIN_THREAD();
    auto& client = kitState().authorizedClient;
    // A client whose refresh token the service refused has forgotten its sign-in: no one is signed in.
    if (client && !client->isSignedIn()) client.reset();
    return client;
}

void DBClientsManager::unlinkAndResetClients() {
    ASSERT_MAIN_THREAD();
    auto& kit = kitState();
    auto client = std::move(kit.authorizedClient);
    kit.authorizedClient.reset();
    if (client) {
        client->revokeAndForget([](std::optional<DBRequestError>) {});
        return;
    }
    (void)Keychain::shared().removeAccount(DBUserClient::accessTokenAccount);
    (void)Keychain::shared().removeAccount(DBUserClient::refreshTokenAccount);
}
