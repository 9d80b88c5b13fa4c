#include "ODClientTestSupport.h"

#include "platform/security/Keychain.h"

#include <vector>

namespace {

std::size_t refreshGrants(FakeMicrosoftGraph& fake) {
    std::size_t grants = 0;
    for (const auto& request : fake.signInServer().requests())
        if (request.path == "/common/oauth2/v2.0/token" &&
            request.body.find("grant_type=refresh_token") != std::string::npos)
            ++grants;
    return grants;
}

class ODClientRenewalConcurrencyTest : public ODClientTest {
  protected:
    std::optional<ODError> listRoot(ODClient& client) {
        std::atomic<bool> done = false;
        std::optional<ODError> failure;
        client.getChildren(
            client.childrenRequest("root", ODThumbnailExpansion::none),
            [&](std::vector<ODItem>, std::optional<ODChildrenRequest>, std::optional<ODError> error) {
                failure = error;
                done = true;
            });
        EXPECT_TRUE(waitFor(done));
        return failure;
    }
};

TEST_F(ODClientRenewalConcurrencyTest, ARefusedTokenIsRenewedOnceAndTheRequestRepeated) {
    auto client = signedInClient();
    fake().expireAccessTokens();
    EXPECT_FALSE(listRoot(*client));
    EXPECT_EQ(refreshGrants(fake()), 1u);
    const auto requests = fake().graphServer().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].header("Authorization"), requests[1].header("Authorization"));
    // The renewed refresh token is the stored sign-in now.
    EXPECT_EQ(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)),
              fake().tokensGiven().back());
}

TEST_F(ODClientRenewalConcurrencyTest, ATokenRefusedAgainAfterTheRenewalIsAnAuthenticationError) {
    auto client = signedInClient();
    fake().graphServer().answerNextRequestsWith(
        2, 401, R"({"error":{"code":"InvalidAuthenticationToken","message":"Access token has expired."}})");
    const auto failure = listRoot(*client);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ODErrorKind::authentication);
    EXPECT_EQ(failure->localizedDescription, "Access token has expired.");
    EXPECT_EQ(refreshGrants(fake()), 1u);
    EXPECT_EQ(fake().graphServer().requestCount(), 2u);
}

TEST_F(ODClientRenewalConcurrencyTest, ARefusedRenewalEndsTheStoredSignIn) {
    const std::string stored = service->storeEarlierSignIn();
    auto client = ODClient::loadCurrentClient();
    fake().revokeRefreshTokens();
    const auto failure = listRoot(*client);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ODErrorKind::authentication);
    EXPECT_EQ(failure->serviceCode, "invalid_grant");
    EXPECT_FALSE(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)));
    EXPECT_EQ(fake().graphServer().requestCount(), 0u);
    EXPECT_TRUE(listRoot(*client));
    EXPECT_EQ(refreshGrants(fake()), 1u);
}

TEST_F(ODClientRenewalConcurrencyTest, RequestsRefusedTogetherShareOneRenewal) {
    auto client = signedInClient();
    fake().expireAccessTokens();
    constexpr int count = 8;
    std::atomic<int> finished = 0;
    std::atomic<int> failed = 0;
    std::vector<std::thread> callers;
    for (int index = 0; index < count; ++index) {
        callers.emplace_back([&] {
            client->getChildren(
                client->childrenRequest("root", ODThumbnailExpansion::none),
                [&](std::vector<ODItem>, std::optional<ODChildrenRequest>, std::optional<ODError> error) {
                    if (error) ++failed;
                    ++finished;
                });
        });
    }
    for (auto& caller : callers)
        caller.join();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finished == count; }, 20.0));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(refreshGrants(fake()), 1u);
}

TEST_F(ODClientRenewalConcurrencyTest, AStoredClientRenewsBeforeItsFirstRequest) {
    service->storeEarlierSignIn();
    auto client = ODClient::loadCurrentClient();
    EXPECT_FALSE(listRoot(*client));
    EXPECT_EQ(refreshGrants(fake()), 1u);
    EXPECT_EQ(fake().graphServer().requestCount(), 1u);
}

} // namespace
