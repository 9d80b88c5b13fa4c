#include "platform/kits/DBClientsManager.h"

#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "support/DataFolderTest.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

using DBClientsManagerTest = DataFolderTest;

TEST_F(DBClientsManagerTest, ClaimsOnlyItsOwnRedirectAndReportsHowTheAuthorizationEnded) {
    EXPECT_FALSE(
        DBClientsManager::handleRedirectURL(URL::URLWithString("db-k1://1/connect?error=access_denied"), {}))
        << "before set-up the kit has no redirect scheme";
    DBClientsManager::setupWithAppKey("k1");
    EXPECT_EQ(DBClientsManager::redirectScheme(), "db-k1");

    struct Case {
        const char* url;
        bool claimed;
        DBOAuthResult::Kind kind;
    };
    const Case cases[] = {
        {"db-k1://1/connect?error=access_denied&error_description=The+user+chose+not+to+give+access", true,
         DBOAuthResult::Kind::cancel},
        {"DB-K1://1/connect?error=server_error", true, DBOAuthResult::Kind::error},
        {"db-k1://1/connect?code=abc&state=xyz", true, DBOAuthResult::Kind::error}, // no authorization waits
        {"db-k2://1/connect?code=abc", false, {}},
        {"quorvane://open", false, {}},
        {"https://www.dropbox.com/oauth2/authorize", false, {}},
    };
    for (const auto& item : cases) {
        std::optional<DBOAuthResult> heard;
        const bool claimed = DBClientsManager::handleRedirectURL(
            URL::URLWithString(item.url), [&heard](const DBOAuthResult& result) { heard = result; });
        RunLoop::main().runPending();
        EXPECT_EQ(claimed, item.claimed) << item.url;
        EXPECT_EQ(heard.has_value(), item.claimed) << item.url;
        if (heard) {
            EXPECT_EQ(heard->kind, item.kind) << item.url;
        }
    }
    EXPECT_FALSE(DBClientsManager::handleRedirectURL(URL::fileURLWithPath("/tmp/db-k1"), {}));
}

TEST_F(DBClientsManagerTest, TheAuthorizedClientIsTheStoredSignIn) {
    DBClientsManager::setupWithAppKey("k1");
    EXPECT_FALSE(DBClientsManager::authorizedClient()) << "no one is signed in";

    ASSERT_TRUE(Keychain::shared().setString("sl.token", DBClientsManager::keychainAccount));
    DBClientsManager::setupWithAppKey("k1");
    auto client = DBClientsManager::authorizedClient();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->accessToken(), "sl.token");
}

} // namespace
