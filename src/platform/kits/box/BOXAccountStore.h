#pragma once

#include "platform/kits/box/BOXUser.h"

#include <optional>
#include <string>
#include <vector>

// How an account signed in: OAuth 2 through the sign-in sheet, or as an app user whose tokens the
// application supplies.
enum class BOXSignInKind { oauth2, appUser };

// One signed-in account as the kit keeps it across starts.
struct BOXStoredAccount {
    BOXUser user;
    BOXSignInKind kind = BOXSignInKind::oauth2;
    std::string accessToken;
    std::string refreshToken; // "" for an app user
};

// The signed-in accounts, in the keychain store only: one entry per account ("box_kit_account_<user id>")
// holding its user, kind and tokens, and one entry ("box_kit_accounts", {"user_ids": [...]}) with the user
// ids in the order they signed in. Safe from any thread (the keychain store locks).
class BOXAccountStore {
  public:
    static constexpr const char* indexAccount = "box_kit_accounts";
    static std::string accountName(const std::string& userID);

    static std::vector<BOXStoredAccount> accounts();
    static std::optional<BOXStoredAccount> account(const std::string& userID);
    // Adds or replaces the account; a new one goes last. False when the store could not be written (then
    // nothing of the account is kept).
    static bool save(const BOXStoredAccount& account);
    static void remove(const std::string& userID);
};
