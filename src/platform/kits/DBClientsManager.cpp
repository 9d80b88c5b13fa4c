#include "platform/kits/DBClientsManager.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/security/Keychain.h"

#include <algorithm>
#include <cctype>

namespace {
struct KitState {
    std::string appKey;
    std::shared_ptr<DBUserClient> authorizedClient;
};

KitState& state() {
    static KitState kit;
    return kit;
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char symbol) { return static_cast<char>(std::tolower(symbol)); });
    return text;
}

DBOAuthResult resultOfRedirect(const URL& url) {
    const auto callback = OAuthHelper::parseCallback(url);
    if (callback && callback->error == "access_denied") return DBOAuthResult{DBOAuthResult::Kind::cancel, ""};
    if (callback && callback->error)
        return DBOAuthResult{DBOAuthResult::Kind::error, "The authorization failed: " + *callback->error};
    // A code or token that answers no authorization of this process signs no one in.
    return DBOAuthResult{DBOAuthResult::Kind::error, "No Dropbox authorization is waiting for this redirect"};
}
} // namespace

void DBClientsManager::setupWithAppKey(const std::string& appKey) {
    ASSERT_MAIN_THREAD();
    state().appKey = appKey;
    const auto token = Keychain::shared().stringForAccount(keychainAccount);
    state().authorizedClient = token && !token->empty() ? std::make_shared<DBUserClient>(*token) : nullptr;
}

std::string DBClientsManager::redirectScheme() {
    ASSERT_MAIN_THREAD();
    return state().appKey.empty() ? "" : "db-" + state().appKey;
}

bool DBClientsManager::handleRedirectURL(const URL& url,
                                         std::function<void(const DBOAuthResult&)> completion) {
    ASSERT_MAIN_THREAD();
    const std::string scheme = redirectScheme();
    if (scheme.empty() || url.isFileURL() || lowercased(url.scheme()) != lowercased(scheme)) return false;
    DispatchQueue::main().async([completion = std::move(completion), result = resultOfRedirect(url)] {
        if (completion) completion(result);
    });
    return true;
}

std::shared_ptr<DBUserClient> DBClientsManager::authorizedClient() {
    ASSERT_MAIN_THREAD();
    return state().authorizedClient;
}
