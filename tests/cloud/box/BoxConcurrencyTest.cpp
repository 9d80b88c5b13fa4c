/*
 * Checks that concurrent callers share one token renewal. Threads held at a latch call together
 * while the fake service delays its answers, so later callers arrive while the first request is
 * still open. The tests then count requests to the token endpoint and compare each caller's result
 * with the token stored in the keychain.
 */
#include "BoxTestSupport.h"

#include "cloud/box/BoxAuthManager.h"
#include "cloud/box/BoxManager.h"
#include "platform/security/Keychain.h"

#include <gtest/gtest.h>
#include <latch>
#include <thread>

namespace {

class BoxConcurrencyTest : public BoxServiceTest {
  protected:
    std::size_t tokenRequestCount() {
        std::size_t count = 0;
        for (const auto& request : fake.apiServer().requests())
            count += request.path == "/oauth2/token" ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(BoxConcurrencyTest, RefreshesAskedForTogetherSendOneTokenRequestAndAllGetItsToken) {
    const auto first = signIn();
    fake.setResponseDelay(0.5); // the first refresh is still on its way when the others ask
    constexpr int callers = 8;
    // Every thread waits here until all have arrived, so the calls start together however slowly
    // each thread starts.
    std::latch ready(callers); // all ask together, however slowly their threads start
    std::vector<std::shared_ptr<Awaited<std::optional<std::string>>>> tokens;
    for (int index = 0; index < callers; ++index)
        tokens.push_back(std::make_shared<Awaited<std::optional<std::string>>>());
    std::vector<std::thread> threads;
    for (const auto& token : tokens)
        threads.emplace_back([token, &ready] {
            ready.arrive_and_wait();
            // All eight go through the shared manager; one token request must serve them all, and
            // each completion must get the new stored token.
            BoxAuthManager::shared()->refreshAccessToken(
                [token](const auto& accessToken) { token->set(accessToken); });
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& token : tokens)
        ASSERT_TRUE(token->wait());

    EXPECT_EQ(tokenRequestCount(), 1u);
    const auto stored = Keychain::shared().stringForAccount("box_access_token");
    ASSERT_TRUE(stored);
    EXPECT_NE(*stored, first.accessToken);
    for (const auto& token : tokens)
        EXPECT_EQ(token->value(), stored);
    EXPECT_TRUE(fake.store().isValidAccessToken(*stored));
}

TEST_F(BoxConcurrencyTest, ListingsRefusedTogetherRenewTheTokenOnceAndEachRepeatsOnce) {
    const std::string expired = signIn().accessToken;
    // Every access token issued so far is expired, so each listing is refused first.
    fake.store().expireAccessTokens();
    fake.setResponseDelay(0.3); // every refusal is in before the renewal ends
    constexpr int listings = 6;
    std::latch ready(listings);
    std::vector<std::shared_ptr<Awaited<std::optional<std::vector<BoxEntry>>>>> outcomes;
    std::vector<std::thread> threads;
    for (int index = 0; index < listings; ++index) {
        auto outcome = std::make_shared<Awaited<std::optional<std::vector<BoxEntry>>>>();
        outcomes.push_back(outcome);
        threads.emplace_back([outcome, expired, &ready] {
            ready.arrive_and_wait();
            // Each thread has its own BoxManager holding the expired token; refreshTokenOnce lets
            // each listing repeat once after its refusal.
            std::make_shared<BoxManager>()->listFolderItems(
                expired, "0", BoxListingRetry::refreshTokenOnce,
                [outcome](const auto& entries) { outcome->set(entries); });
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome->wait());
        EXPECT_TRUE(outcome->value());
    }
    EXPECT_EQ(tokenRequestCount(), 1u);
    // Two listing requests per thread (refused, then repeated) plus the single token request: 2 ×
    // 6 + 1 = 13.
    EXPECT_EQ(fake.apiServer().requestCount(), 2u * listings + 1);
    EXPECT_TRUE(Keychain::shared().stringForAccount("box_refresh_token"));
}
