/*
 * Checks that an ODClient loaded from a stored sign-in renews its token before its first request,
 * shares one renewal among requests started at once from several threads, and forgets the sign-in
 * when renewal answers invalid_grant. Renewals are counted from the refresh-token grants the fake
 * sign-in server recorded.
 */
#include "ODClientTestSupport.h"

#include "platform/security/Keychain.h"

#include <thread>
#include <vector>

namespace {

// Counts only refresh_token grants to the token endpoint, so other sign-in server traffic does not
// shift the expected totals.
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
    // Lists the root and waits for the completion, which writes into locals by reference; it uses
    // EXPECT, not ASSERT, because the helper returns a value.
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

// The client sends through the renewal from any thread, keeps each renewed refresh token, and a revoked
// sign-in ends both in the client and in the keychain store.
TEST_F(ODClientRenewalConcurrencyTest, RequestsGoThroughTheRenewalAndARevokedSignInIsForgotten) {
    service->storeEarlierSignIn();
    auto client = ODClient::loadCurrentClient();
    EXPECT_FALSE(listRoot(*client));
    EXPECT_EQ(refreshGrants(fake()), 1u) << "a stored client renews before its first request";
    EXPECT_EQ(fake().graphServer().requestCount(), 1u);

    fake().expireAccessTokens();
    constexpr int count = 4;
    std::atomic<int> finished = 0;
    std::atomic<int> failed = 0;
    std::vector<std::thread> callers;
    // The threads only start the requests and are joined at once; the completions are awaited on
    // the main run loop.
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
    // Four requests on expired tokens cost one more grant, not four, and the keychain keeps the
    // newest refresh token the fake issued.
    EXPECT_EQ(refreshGrants(fake()), 2u);
    EXPECT_EQ(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)),
              fake().tokensGiven().back());

    fake().expireAccessTokens();
    fake().revokeRefreshTokens();
    fake().graphServer().clearRequests();
    const auto failure = listRoot(*client);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ODErrorKind::authentication);
    EXPECT_EQ(failure->serviceCode, "invalid_grant");
    EXPECT_FALSE(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)));
    EXPECT_FALSE(ODClient::loadCurrentClient());
    // A forgotten sign-in fails at once: across both listings there is a single renewal attempt
    // and a single graph request.
    EXPECT_TRUE(listRoot(*client));
    EXPECT_EQ(refreshGrants(fake()), 3u) << "nothing renewed with a forgotten sign-in";
    EXPECT_EQ(fake().graphServer().requestCount(), 1u);
}

} // namespace
