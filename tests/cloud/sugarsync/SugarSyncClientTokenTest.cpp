#include "cloud/sugarsync/SugarSyncClientTestSupport.h"
#include "cloud/sugarsync/SugarSyncTimestamp.h"
#include "platform/security/Keychain.h"

#include <gtest/gtest.h>

namespace {

const std::string expiryText = "2030-01-01T00:00:00.000+00:00";
const Date expiry = *dateFromSugarSyncTimestamp(expiryText);

class SugarSyncClientTokenTest : public SugarSyncClientTest {
  protected:
    // Signs in and fetches the user while the service's tokens expire at `expiry`, ten minutes from now.
    void authorizeUntilExpiry() {
        service.setTokenExpirationText(expiryText);
        now = expiry - std::chrono::minutes(10);
        authorize();
    }

    // Lists the root folder and waits; returns what was sent for it ("POST /authorization", "GET ...").
    std::vector<std::string> listRoot() {
        service.server().clearRequests();
        auto listed = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
        client->getFolderContentsWithURL(url(service.magicBriefcaseURL() + "/contents"), into(listed));
        wait(listed);
        EXPECT_FALSE(listed->error()) << listed->error()->code;
        return sent();
    }

    std::vector<std::string> sent() {
        std::vector<std::string> lines;
        for (const auto& request : requests())
            lines.push_back(request.method + " " + request.path);
        return lines;
    }

    std::string listing() const {
        return "GET " + URL::URLWithString(service.magicBriefcaseURL()).path() + "/contents";
    }
};

TEST_F(SugarSyncClientTokenTest, TheExpiryCountsFromSixtySecondsAfterTheTokensTime) {
    authorizeUntilExpiry();
    const std::pair<int, bool> cases[] = {{-600, false}, {0, false}, {30, false}, {60, false}, {61, true}};
    for (const auto& [secondsAfterExpiry, refreshes] : cases) {
        SCOPED_TRACE(secondsAfterExpiry);
        now = expiry + std::chrono::seconds(secondsAfterExpiry);
        EXPECT_EQ(client->isAccessTokenExpired(), refreshes);
        const auto expected = refreshes ? std::vector<std::string>{"POST /authorization", listing()}
                                        : std::vector<std::string>{listing()};
        EXPECT_EQ(listRoot(), expected);
    }
}

TEST_F(SugarSyncClientTokenTest, TheFirstRequestAfterSignInRefreshes) {
    signIn();
    EXPECT_FALSE(client->accessToken());
    EXPECT_EQ(listRoot(), (std::vector<std::string>{"POST /authorization", listing()}));
    EXPECT_EQ(client->accessToken()->absoluteString(), service.issuedAccessTokens().at(0));
    EXPECT_EQ(client->userResource()->absoluteString(), service.userURL());
    EXPECT_EQ(listRoot(), (std::vector<std::string>{listing()}));
}

TEST_F(SugarSyncClientTokenTest, AnExpiryThatCannotBeTrustedMakesEveryLaterRequestRefresh) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"unreadable", "tomorrow at noon"},
        {"absent", std::nullopt},
        {"already past", "2001-01-01T00:00:00.000+00:00"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        client = makeClient();
        if (text) {
            service.setTokenExpirationText(*text);
        } else {
            service.setTokenAnswerBody("<authorization><user>" + service.userURL() +
                                       "</user></authorization>");
        }
        signIn();
        EXPECT_EQ(listRoot(), (std::vector<std::string>{"POST /authorization", listing()}));
        EXPECT_TRUE(client->ignoreTokenExpiry());
        // A trustworthy expiry later changes nothing.
        service.setTokenExpirationText(std::nullopt);
        service.setTokenAnswerBody(std::nullopt);
        EXPECT_EQ(listRoot(), (std::vector<std::string>{"POST /authorization", listing()}));
        EXPECT_EQ(listRoot(), (std::vector<std::string>{"POST /authorization", listing()}));
    }
}

TEST_F(SugarSyncClientTokenTest, ARequestDuringARefreshGoesOutWithTheOldToken) {
    authorizeUntilExpiry();
    const std::string oldToken = service.issuedAccessTokens().at(0);
    now = expiry + std::chrono::seconds(61);
    service.server().clearRequests();
    auto first = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
    auto second = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
    client->getFolderContentsWithURL(url(service.magicBriefcaseURL() + "/contents"), into(first));
    EXPECT_TRUE(client->refreshingToken());
    client->getFolderContentsWithURL(url(service.magicBriefcaseURL() + "/contents"), into(second));
    wait(first);
    wait(second);
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    std::vector<std::string> listingTokens;
    for (const auto& request : sent) {
        if (request.method == "GET") listingTokens.push_back(request.header("Authorization"));
    }
    const std::string newToken = service.issuedAccessTokens().at(1);
    EXPECT_EQ(std::count(listingTokens.begin(), listingTokens.end(), oldToken), 1);
    EXPECT_EQ(std::count(listingTokens.begin(), listingTokens.end(), newToken), 1);
    EXPECT_EQ(client->accessToken()->absoluteString(), newToken);
}

TEST_F(SugarSyncClientTokenTest, ASecondGetUserSendsNothingAndGivesTheSameUser) {
    const auto user = authorize();
    service.server().clearRequests();
    auto again = expect<std::shared_ptr<SugarSyncUser>, std::optional<SugarSyncError>>();
    client->getUserWithCompletionHandler(into(again));
    EXPECT_EQ(again->calls, 1); // before the call returned
    EXPECT_EQ(again->get<0>(), user);
    EXPECT_TRUE(requests().empty());
}

TEST_F(SugarSyncClientTokenTest, ARejectedTokenIsRenewedOnceAndTheRequestRepeatedOnce) {
    authorize();
    struct Case {
        std::string name;
        bool everyTokenRejected;
        std::optional<std::int64_t> errorCode;
    };
    const Case cases[] = {{"expired token", false, std::nullopt}, {"every token rejected", true, 401}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        service.expireIssuedAccessTokens();
        service.setRejectEveryAccessToken(testCase.everyTokenRejected);
        service.server().clearRequests();
        auto listed = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
        client->getFolderContentsWithURL(url(service.magicBriefcaseURL() + "/contents"), into(listed));
        wait(listed);
        EXPECT_EQ(sent(), (std::vector<std::string>{listing(), "POST /authorization", listing()}));
        const auto sentRequests = requests();
        EXPECT_NE(sentRequests[0].header("Authorization"), sentRequests[2].header("Authorization"));
        EXPECT_EQ(sentRequests[2].header("Authorization"), service.issuedAccessTokens().back());
        if (testCase.errorCode) {
            ASSERT_TRUE(listed->error());
            EXPECT_EQ(listed->error()->code, *testCase.errorCode);
            EXPECT_EQ(listed->error()->localizedDescription, "the folder contents operation failed");
        } else {
            EXPECT_FALSE(listed->error());
        }
    }
}

// The client renews through TokenRenewal; a refresh token the service refuses ends the sign-in, and the
// next sign-in goes out with the user name and password.
TEST_F(SugarSyncClientTokenTest, RequestsGoThroughTheRenewalAndARevokedSignInIsForgotten) {
    authorize();
    service.expireIssuedAccessTokens();
    service.server().clearRequests();
    std::vector<std::shared_ptr<EntriesOutcome>> listings;
    for (int index = 0; index < 3; ++index) {
        listings.push_back(expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>());
        client->getFolderContentsWithURL(url(service.magicBriefcaseURL() + "/contents"),
                                         into(listings.back()));
    }
    for (const auto& listed : listings) {
        wait(listed);
        EXPECT_FALSE(listed->error());
    }
    const auto lines = sent();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "POST /authorization"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), listing()), 6);

    service.expireIssuedAccessTokens();
    service.revokeIssuedRefreshTokens();
    service.server().clearRequests();
    auto refused = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
    client->getFolderContentsWithURL(url(service.magicBriefcaseURL() + "/contents"), into(refused));
    wait(refused);
    ASSERT_TRUE(refused->error());
    EXPECT_EQ(refused->error()->code, 401);
    EXPECT_EQ(sent(), (std::vector<std::string>{listing(), "POST /authorization"}));
    EXPECT_FALSE(client->refreshToken());
    EXPECT_FALSE(client->accessToken());
    EXPECT_FALSE(Keychain::shared().stringForAccount("sugarSyncRefreshToken"));
    EXPECT_FALSE(client->isLoggedIn());

    service.server().clearRequests();
    signIn();
    EXPECT_EQ(sent(), (std::vector<std::string>{"POST /app-authorization"}));
    EXPECT_EQ(Keychain::shared().stringForAccount("sugarSyncRefreshToken"),
              service.issuedRefreshTokens().back());
}

TEST_F(SugarSyncClientTokenTest, ASignInThatMeetsARevokedRefreshTokenSignsInWithThePassword) {
    authorizeUntilExpiry();
    now = expiry + std::chrono::seconds(61);
    service.revokeIssuedRefreshTokens();
    service.server().clearRequests();
    signIn();
    EXPECT_EQ(sent(), (std::vector<std::string>{"POST /authorization", "POST /app-authorization"}));
    EXPECT_EQ(client->refreshToken()->absoluteString(), service.issuedRefreshTokens().back());
}

TEST_F(SugarSyncClientTokenTest, ARequestWithoutATokenIsNotRepeatedAfterA401) {
    service.server().answerNextRequestsWith(1, 401);
    auto created = expect<std::optional<URL>, std::optional<SugarSyncError>>();
    client->createFolderNamed("x", url(service.magicBriefcaseURL()), into(created));
    wait(created);
    EXPECT_EQ(created->error()->code, 401);
    EXPECT_EQ(requests().size(), 1u);
}

TEST_F(SugarSyncClientTokenTest, WithoutARefreshTokenARequestNeedingATokenSendsNothingAndFails401) {
    auto user = expect<std::shared_ptr<SugarSyncUser>, std::optional<SugarSyncError>>();
    client->getUserWithCompletionHandler(into(user));
    EXPECT_EQ(user->calls, 1);
    ASSERT_TRUE(user->error());
    EXPECT_EQ(user->error()->domain, "SugarSyncClientDomain");
    EXPECT_EQ(user->error()->code, 401);
    EXPECT_EQ(user->error()->localizedFailureReason, "Authorization required (error 401)");
    EXPECT_FALSE(user->get<0>());

    auto listed = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
    client->getFolderContentsWithURL(url(service.magicBriefcaseURL() + "/contents"), into(listed));
    EXPECT_EQ(listed->calls, 1);
    EXPECT_EQ(listed->error()->code, 401);
    EXPECT_TRUE(listed->get<0>().empty());
    EXPECT_TRUE(requests().empty());

    // The sign-in itself needs no token, so it still goes out.
    signIn();
    EXPECT_EQ(sent(), (std::vector<std::string>{"POST /app-authorization"}));
}

TEST_F(SugarSyncClientTokenTest, ASignInAfterTheTokenExpiredRefreshesFirstAndFailsWithThatRefresh) {
    authorizeUntilExpiry();
    now = expiry + std::chrono::seconds(61);
    service.server().clearRequests();
    service.server().answerNextRequestsWith(1, 500);
    auto signedIn = expect<int, std::optional<SugarSyncError>>();
    client->loginWithUserName(SugarSyncFakeService::defaultUserName, SugarSyncFakeService::defaultPassword,
                              into(signedIn));
    wait(signedIn);
    EXPECT_EQ(signedIn->get<0>(), SugarSyncClient::loginFailed);
    EXPECT_EQ(signedIn->error()->code, 500);
    EXPECT_EQ(signedIn->error()->localizedDescription, "the accessToken operation failed");
    EXPECT_EQ(sent(), (std::vector<std::string>{"POST /authorization"}));
}

TEST_F(SugarSyncClientTokenTest, TheRefreshTokenIsKeptInTheKeychainAndLoadedByIsLoggedIn) {
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_TRUE(client->refreshingToken());
    signIn();
    const std::string refreshToken = service.issuedRefreshTokens().at(0);
    EXPECT_EQ(Keychain::shared().stringForAccount("sugarSyncRefreshToken"), refreshToken);

    Keychain::resetShared();
    auto restarted = makeClient();
    EXPECT_TRUE(restarted->refreshingToken());
    EXPECT_TRUE(restarted->isLoggedIn());
    EXPECT_FALSE(restarted->refreshingToken());
    EXPECT_EQ(restarted->refreshToken()->absoluteString(), refreshToken);

    // The loaded token serves for the next requests.
    client = restarted;
    EXPECT_EQ(listRoot(), (std::vector<std::string>{"POST /authorization", listing()}));
}

TEST_F(SugarSyncClientTokenTest, TheSharedInstanceIsTheLastOneCreatedAndCreationSendsNothing) {
    const auto first = SugarSyncClient::createWithApplicationId("a", "b", "c", "d");
    EXPECT_EQ(SugarSyncClient::sharedInstance(), first);
    const auto second =
        SugarSyncClient::createWithApplicationId(applicationId, accessKeyId, privateAccessKey, userAgent);
    EXPECT_NE(second, first);
    EXPECT_EQ(SugarSyncClient::sharedInstance(), second);
    EXPECT_EQ(second->applicationUserAgent(), userAgent);
    EXPECT_EQ(second->serviceAddress().absoluteString(), service.baseURL());
    EXPECT_TRUE(second->refreshingToken());
    EXPECT_TRUE(requests().empty());
}

} // namespace
