/*
 * Keeps Box accounts in the keychain store as JSON: one index entry lists the user ids, and one
 * entry per id holds that account's user, sign-in kind and tokens. Every public call takes one
 * process-wide mutex, so the read, edit and rewrite of the index in save or remove does not
 * interleave with another call in this process. Reads skip any id whose entry is missing,
 * unreadable, names another user or has an unknown kind, so accounts() can return fewer accounts
 * than the index lists.
 */
#include "platform/kits/box/BOXAccountStore.h"

#include "platform/foundation/Shared.h"
#include "platform/foundation/StoredObject.h"
#include "platform/security/Keychain.h"

#include <algorithm>
#include <mutex>

namespace {

// The one lock that every public member of the store holds around its keychain reads and writes.
std::mutex& storeMutex() {
    static Shared<std::mutex> mutex;
    return *mutex;
}

// A missing or unreadable entry, or one without a "user_ids" array, gives an empty list. Members
// that are not strings are skipped, so {"user_ids": ["7", 3]} yields only "7".
std::vector<std::string> storedIndex() {
    std::vector<std::string> ids;
    const auto text = Keychain::shared().stringForAccount(BOXAccountStore::indexAccount);
    const auto value = text ? parseStoredObject(*text) : std::nullopt;
    if (!value || !value->contains("user_ids") || !(*value)["user_ids"].is_array()) return ids;
    for (const auto& id : (*value)["user_ids"])
        if (id.is_string()) ids.push_back(id.get<std::string>());
    return ids;
}

// Rewrites the whole index in the order given; true only when the keychain write succeeded.
bool saveIndex(const std::vector<std::string>& ids) {
    return Keychain::shared().setString(nlohmann::json{{"user_ids", ids}}.dump(),
                                        BOXAccountStore::indexAccount);
}

// None when the entry is missing or is not a JSON object, when its user cannot be read, when the
// user's id differs from the id asked for, or when the kind is neither "oauth2" nor "app_user".
// Missing token fields read as empty strings.
std::optional<BOXStoredAccount> readAccount(const std::string& userID) {
    const auto text = Keychain::shared().stringForAccount(BOXAccountStore::accountName(userID));
    const auto value = text ? parseStoredObject(*text) : std::nullopt;
    if (!value || !value->is_object()) return std::nullopt;
    auto user = BOXUser::fromJSON(value->value("user", nlohmann::json()));
    const auto kind = value->value("kind", std::string());
    const auto access = value->value("access_token", std::string());
    if (!user || user->modelID != userID || (kind != "oauth2" && kind != "app_user")) return std::nullopt;
    return BOXStoredAccount{*user, kind == "oauth2" ? BOXSignInKind::oauth2 : BOXSignInKind::appUser, access,
                            value->value("refresh_token", std::string())};
}

} // namespace

std::string BOXAccountStore::accountName(const std::string& userID) {
    return "box_kit_account_" + userID;
}

// Accounts come back in index order, which save keeps as the order of sign-in.
std::vector<BOXStoredAccount> BOXAccountStore::accounts() {
    std::lock_guard lock(storeMutex());
    std::vector<BOXStoredAccount> found;
    for (const auto& id : storedIndex())
        if (auto account = readAccount(id)) found.push_back(std::move(*account));
    return found;
}

std::optional<BOXStoredAccount> BOXAccountStore::account(const std::string& userID) {
    std::lock_guard lock(storeMutex());
    return readAccount(userID);
}

// A known id keeps its place in the index, and a new one is appended. If writing the entry or the
// index fails, the account's entry is removed and false is returned.
bool BOXAccountStore::save(const BOXStoredAccount& account) {
    std::lock_guard lock(storeMutex());
    const nlohmann::json value = {{"user", account.user.toJSON()},
                                  {"kind", account.kind == BOXSignInKind::oauth2 ? "oauth2" : "app_user"},
                                  {"access_token", account.accessToken},
                                  {"refresh_token", account.refreshToken}};
    auto ids = storedIndex();
    const std::string name = accountName(account.user.modelID);
    const bool isNew = std::find(ids.begin(), ids.end(), account.user.modelID) == ids.end();
    if (isNew) ids.push_back(account.user.modelID);
    if (Keychain::shared().setString(value.dump(), name) && saveIndex(ids)) return true;
    (void)Keychain::shared().removeAccount(name);
    return false;
}

// Drops the id from the index and deletes its entry. When no id is left, the index entry itself is
// deleted rather than written empty. Keychain failures are ignored.
void BOXAccountStore::remove(const std::string& userID) {
    std::lock_guard lock(storeMutex());
    auto ids = storedIndex();
    ids.erase(std::remove(ids.begin(), ids.end(), userID), ids.end());
    (void)Keychain::shared().removeAccount(accountName(userID));
    if (ids.empty()) {
        (void)Keychain::shared().removeAccount(indexAccount);
    } else {
        (void)saveIndex(ids);
    }
}
