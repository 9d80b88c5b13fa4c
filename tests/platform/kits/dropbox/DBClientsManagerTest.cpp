#include "DBKitTest.h"

#include "platform/foundation/PercentEncoding.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/security/Keychain.h"

#include <httplib.h>
#include <optional>

namespace {

using DBClientsManagerTest = DBKitTest;

// What the person's browser does with the authorization address: the redirect it is sent to.
std::optional<std::string> followAuthorizationPage(const URL& address) {
    const std::string text = address.absoluteString();
    const auto pathStart = text.find('/', text.find("://") + 3);
    httplib::Client browser(text.substr(0, pathStart));
    const auto answer = browser.Get(text.substr(pathStart));
    if (!answer || answer->status != 302) return std::nullopt;
    return answer->get_header_value("Location");
}

std::optional<URL> authorize() {
    std::optional<URL> opened;
    DBClientsManager::authorizeFromController([&opened](const URL& url) { opened = url; });
    return opened;
}

std::optional<DBOAuthResult> redirect(const std::string& address) {
    std::optional<DBOAuthResult> heard;
    const bool claimed = DBClientsManager::handleRedirectURL(
        URL::URLWithString(address), [&heard](const DBOAuthResult& result) { heard = result; });
    EXPECT_TRUE(claimed) << address;
    EXPECT_TRUE(RunLoop::main().runUntil([&heard] { return heard.has_value(); }, 10)) << address;
    return heard;
}

TEST_F(DBClientsManagerTest, ClaimsOnlyARedirectOfItsOwnAddress) {
    EXPECT_EQ(DBClientsManager::redirectScheme(), "db-" + fake().application().key);
    const std::string own = fake().application().redirectURI;
    const std::string others[] = {"db-other://1/connect?code=abc&state=x", "quorvane://open",
                                  "https://www.dropbox.com/oauth2/authorize",
                                  "db-" + fake().application().key + "://2/connect?code=abc"};
    for (const auto& address : others)
        EXPECT_FALSE(DBClientsManager::handleRedirectURL(URL::URLWithString(address), {})) << address;
    EXPECT_FALSE(DBClientsManager::handleRedirectURL(URL::fileURLWithPath("/tmp/" + own), {}));
    EXPECT_TRUE(DBClientsManager::handleRedirectURL(URL::URLWithString(own + "?error=access_denied"), {}));
}

TEST_F(DBClientsManagerTest, TheAuthorizationAddressAsksForACodeWithPKCEStateAndOfflineAccess) {
    const auto opened = authorize();
    ASSERT_TRUE(opened);
    const auto query = queryItemsFromQuery(opened->query());
    std::map<std::string, std::string> items;
    for (const auto& item : query)
        items[item.name] = item.value.value_or("");
    EXPECT_TRUE(
        opened->absoluteString().starts_with(service->configuration().webBaseURL + "/oauth2/authorize?"));
    EXPECT_EQ(items["client_id"], fake().application().key);
    EXPECT_EQ(items["response_type"], "code");
    EXPECT_EQ(items["redirect_uri"], fake().application().redirectURI);
    EXPECT_EQ(items["code_challenge_method"], "S256");
    EXPECT_EQ(items["code_challenge"].size(), 43u);
    EXPECT_EQ(items["token_access_type"], "offline");
    EXPECT_EQ(items["state"].size(), 43u);
    EXPECT_NE(authorize()->query(), opened->query()) << "every authorization has its own state and verifier";
}

TEST_F(DBClientsManagerTest, TheRedirectExchangesTheCodeAndStoresBothTokens) {
    EXPECT_FALSE(DBClientsManager::authorizedClient());
    const auto callback = followAuthorizationPage(*authorize());
    ASSERT_TRUE(callback);
    const auto result = redirect(*callback);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->kind, DBOAuthResult::Kind::success) << result->errorDescription;
    const auto tokens = fake().tokensGiven();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(Keychain::shared().stringForAccount(DBUserClient::accessTokenAccount), tokens[0]);
    EXPECT_EQ(Keychain::shared().stringForAccount(DBUserClient::refreshTokenAccount), tokens[1]);
    auto client = DBClientsManager::authorizedClient();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->accessToken(), tokens[0]);

    const auto exchange = fake().apiServer().requests().back();
    EXPECT_EQ(exchange.path, "/oauth2/token");
    EXPECT_NE(exchange.body.find("grant_type=authorization_code"), std::string::npos);
    EXPECT_NE(exchange.body.find("code_verifier="), std::string::npos);

    // A stored sign-in is the authorized client at the next start.
    DBClientsManager::setupWithAppKey(service->configuration());
    ASSERT_TRUE(DBClientsManager::authorizedClient());
    EXPECT_EQ(DBClientsManager::authorizedClient()->accessToken(), tokens[0]);
}

TEST_F(DBClientsManagerTest, ARedirectWithoutTheWaitingStateIsAnErrorAndStoresNothing) {
    const auto callback = followAuthorizationPage(*authorize());
    ASSERT_TRUE(callback);
    const std::string code =
        callback->substr(callback->find("code="), callback->find('&') - callback->find("code="));
    const std::string own = fake().application().redirectURI;
    for (const std::string& forged : {own + "?" + code + "&state=forged", own + "?" + code}) {
        const auto result = redirect(forged);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->kind, DBOAuthResult::Kind::error) << forged;
    }
    EXPECT_FALSE(DBClientsManager::authorizedClient());
    EXPECT_FALSE(Keychain::shared().stringForAccount(DBUserClient::accessTokenAccount));
    EXPECT_TRUE(fake().tokensGiven().empty());
    for (const auto& request : fake().apiServer().requests())
        EXPECT_NE(request.path, "/oauth2/token");
    // The real redirect still signs in afterwards.
    EXPECT_EQ(redirect(*callback)->kind, DBOAuthResult::Kind::success);
}

TEST_F(DBClientsManagerTest, ARefusalIsACancellationAndARefusedCodeSignsNoOneIn) {
    fake().setAuthorizationAnswer(FakeDropbox::AuthorizationAnswer::denial);
    auto callback = followAuthorizationPage(*authorize());
    ASSERT_TRUE(callback);
    EXPECT_EQ(redirect(*callback)->kind, DBOAuthResult::Kind::cancel);

    fake().setAuthorizationAnswer(FakeDropbox::AuthorizationAnswer::consent);
    callback = followAuthorizationPage(*authorize());
    ASSERT_TRUE(callback);
    EXPECT_EQ(redirect(*callback)->kind, DBOAuthResult::Kind::success);
    // The same code again answers no waiting authorization.
    EXPECT_EQ(redirect(*callback)->kind, DBOAuthResult::Kind::error);
}

TEST_F(DBClientsManagerTest, UnlinkRevokesTheTokenThenForgetsBoth) {
    auto client = signedInClient();
    ASSERT_TRUE(client);
    const auto token = client->accessToken();
    DBClientsManager::unlinkAndResetClients();
    EXPECT_FALSE(DBClientsManager::authorizedClient());
    EXPECT_FALSE(Keychain::shared().stringForAccount(DBUserClient::accessTokenAccount));
    EXPECT_FALSE(Keychain::shared().stringForAccount(DBUserClient::refreshTokenAccount));
    ASSERT_TRUE(runUntil([this] { return fake().revokeCount() == 1; }));
    const auto revoke = fake().apiServer().requests().back();
    EXPECT_EQ(revoke.path, "/2/auth/token/revoke");
    EXPECT_EQ(revoke.header("Authorization"), "Bearer " + *token);
}

} // namespace
