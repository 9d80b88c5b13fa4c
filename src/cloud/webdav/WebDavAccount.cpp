#include "cloud/webdav/WebDavAccount.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/URL.h"
#include "platform/kits/webdav/WebDAVClient.h"
#include "platform/security/Keychain.h"

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr const char* loginKey = "WDLogin";
constexpr const char* webDavUserNameKey = "WDUserName";
constexpr const char* webDavPasswordKey = "WDPassword";
constexpr const char* descriptionKey = "WDDesc";

std::vector<std::string> connectionTargets() {
    std::vector<std::string> entries;
    const char* value = std::getenv("QUORVANE_WEBDAV_CONNECT_TO");
    if (!value) return entries;
    std::string_view rest = value;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const auto entry = rest.substr(0, comma);
        if (!entry.empty()) entries.emplace_back(entry);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return entries;
}

} // namespace

WebDavAccount WebDavAccount::stored() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    WebDavAccount account;
    account.userName = defaults.stringForKey(webDavUserNameKey).value_or("");
    account.password = Keychain::shared().stringForAccount(webDavPasswordKey).value_or("");
    account.login = defaults.stringForKey(loginKey).value_or("");
    account.description = defaults.stringForKey(descriptionKey).value_or("");
    return account;
}

bool WebDavAccount::store() const {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(login, loginKey);
    defaults.setString(description, descriptionKey);
    defaults.setString(userName, webDavUserNameKey);
    const bool saved = Keychain::shared().setString(password, webDavPasswordKey);
    defaults.synchronize();
    return saved;
}

void WebDavAccount::forget() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const char* key : {webDavUserNameKey, webDavPasswordKey, descriptionKey, loginKey})
        defaults.removeObjectForKey(key);
    (void)Keychain::shared().removeAccount(webDavPasswordKey);
    defaults.synchronize();
}

std::shared_ptr<WebDAVClient> WebDavAccount::makeClient() const {
    auto client = WebDAVClient::clientWithRootURL(URL::URLWithString(login), userName, password);
    client->setConnectTo(connectionTargets());
    return client;
}
