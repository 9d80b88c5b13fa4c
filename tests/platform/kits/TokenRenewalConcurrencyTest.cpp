/*
 * Drives TokenRenewal through scripted orders of requests, refusals, renewals and sign-in changes,
 * then checks what each caller hears and which tokens are renewed, stored or forgotten.
 * RenewalHarness stands in for the service. It queues each sent request and the pending renewal
 * answer, so a case's road decides exactly when each is answered. Each RenewalCase pairs a road
 * with the results expected after it, and the parameterized test runs every road on a fresh
 * harness before comparing. A last test sends from eight threads and answers the renewal from
 * another thread, to check that simultaneous refusals still cost a single renewal.
 */
#include "platform/kits/TokenRenewal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Renewal = TokenRenewal<std::string>;

// A service that takes one access token ("valid") and a renewal whose answer the test gives. Each caller
// sends with the renewal and writes down what it heard: the token that went through, "not signed in", or
// the failure's text.
class RenewalHarness {
  public:
    // The renewal gets three functions. The one taking a refresh token and a done callback asks
    // for a renewal, the one taking a Grant keeps a granted pair, and the one taking an optional
    // token forgets a refused refresh token. Each only records into the harness. Signing in with
    // "old" makes the first request of every case be refused, since the accepted token is "new".
    RenewalHarness() {
        renewal = std::make_shared<Renewal>(
            [this](const std::optional<std::string>& refreshToken,
                   std::function<void(Renewal::Outcome)> done) {
                // "(none)" records a renewal asked without a refresh token, so
                // sentRefreshTokens.size() counts renewals either way.
                sentRefreshTokens.push_back(refreshToken.value_or("(none)"));
                // Keeping done instead of calling it leaves the renewal out until the case calls
                // answerRenewal.
                answer = std::move(done);
            },
            [this](const Renewal::Grant& grant) { stored.push_back(grant.accessToken); },
            [this](const std::optional<std::string>& refused) {
                forgotten.push_back(refused.value_or("(none)"));
            });
        renewal->signIn("old", "refresh-1");
    }

    // A request now; the service answers it when answerRequests runs.
    void send() {
        // The caller's index is its slot in heard. The slot is reserved now as an empty optional,
        // so a caller that never finishes shows up as "(nothing yet)".
        const std::size_t caller = heard.size();
        heard.emplace_back();
        renewal->send(
            [this, caller](const std::string& token, std::function<void()> refused) {
                // Nothing reaches the service yet: the token and the refusal callback wait in
                // requests until answerRequests.
                requests.push_back({caller, token, std::move(refused)});
            },
            [this, caller](const std::optional<std::string>& failure) {
                // An empty failure is recorded as "not signed in", which is what the cases expect
                // after a sign-out or a refused grant.
                heard[caller] = failure.value_or("not signed in");
            });
    }

    // The service answers every request out: the valid token goes through, another is refused.
    void answerRequests() {
        // Requests queued while answering, such as a retry that refused() sends at once with a
        // newer token, are taken in the same loop, so the queue is empty when this returns.
        while (!requests.empty()) {
            auto request = std::move(requests.front());
            // Taken from the front so requests are answered in the order they were sent.
            requests.erase(requests.begin());
            // A retried request carries no refused callback, so a second refusal ends the caller
            // as "refused again" instead of asking for another renewal.
            if (request.token == valid)
                heard[request.caller] = request.token;
            else if (request.refused)
                request.refused();
            else
                heard[request.caller] = "refused again";
        }
    }

    // The assertion ends only this helper when no renewal is out. Exchanging answer for empty
    // before done runs means a renewal started from inside done can leave a fresh answer behind.
    void answerRenewal(Renewal::Outcome outcome) {
        ASSERT_TRUE(answer) << "no renewal is out";
        auto done = std::exchange(answer, {});
        done(std::move(outcome));
    }

    // One sent request: the caller's slot, the token it carried, and the callback that reports its
    // refusal back to the renewal.
    struct Request {
        std::size_t caller;
        std::string token;
        std::function<void()> refused;
    };

    std::shared_ptr<Renewal> renewal;
    // The one access token the service accepts. It matches newTokens by default, and cases change
    // it to make the renewed token fail or to accept a new sign-in.
    std::string valid = "new";
    std::vector<Request> requests;
    // The done callback of the renewal now out; empty when none is out.
    std::function<void(Renewal::Outcome)> answer;
    std::vector<std::string> sentRefreshTokens;
    std::vector<std::string> stored;
    std::vector<std::string> forgotten;
    // One slot per send, indexed by caller.
    std::vector<std::optional<std::string>> heard;
};

// One scripted case. The road runs its steps on a fresh harness, and the other fields hold what
// the test then expects.
struct RenewalCase {
    const char* name;
    std::function<void(RenewalHarness&)> road;
    // Expected outcome text per caller, with "(nothing yet)" for a caller that never finished.
    std::vector<std::string> heard;
    // Expected number of renewals asked for, counted from the refresh tokens sent.
    std::size_t renewals;
    std::vector<std::string> stored;
    std::vector<std::string> forgotten;
    bool signedInAfterwards;
};

// The pair every granted renewal returns in these cases: the access token the harness accepts by
// default and a new refresh token, with the last field left empty.
const Renewal::Grant newTokens{"new", "refresh-2", std::nullopt};

class TokenRenewalConcurrencyTest : public testing::TestWithParam<RenewalCase> {};

TEST_P(TokenRenewalConcurrencyTest, RenewsAsTheCaseSays) {
    const auto& test = GetParam();
    RenewalHarness harness;
    test.road(harness);
    // The optional slots become strings so that one comparison covers every caller, unfinished
    // ones included.
    std::vector<std::string> heard;
    for (const auto& outcome : harness.heard)
        heard.push_back(outcome.value_or("(nothing yet)"));
    EXPECT_EQ(heard, test.heard);
    EXPECT_EQ(harness.sentRefreshTokens.size(), test.renewals);
    EXPECT_EQ(harness.stored, test.stored);
    EXPECT_EQ(harness.forgotten, test.forgotten);
    EXPECT_EQ(harness.renewal->isSignedIn(), test.signedInAfterwards);
    // A sign-in that ended must also have dropped both tokens, not only report isSignedIn as
    // false.
    if (!test.signedInAfterwards) {
        EXPECT_FALSE(harness.renewal->accessToken());
        EXPECT_FALSE(harness.renewal->refreshToken());
    }
}

// Each instance is named by its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Roads, TokenRenewalConcurrencyTest,
    testing::Values(RenewalCase{"CallersRefusedTogetherShareOneRenewal",
                                [](RenewalHarness& h) {
                                    // All three are refused with "old" before the renewal is
                                    // answered, so they wait on the same renewal. After the grant
                                    // each is resent with "new", giving one renewal and three
                                    // successes.
                                    for (int caller = 0; caller < 3; ++caller)
                                        h.send();
                                    h.answerRequests();
                                    h.answerRenewal(Renewal::Outcome::granted(newTokens));
                                    h.answerRequests();
                                    // The kept refresh token is now the granted one.
                                    EXPECT_EQ(h.renewal->refreshToken(), "refresh-2");
                                },
                                {"new", "new", "new"},
                                1,
                                {"new"},
                                {},
                                true},
                    RenewalCase{"ACallerRefusedAfterTheRenewalRetriesWithTheNewToken",
                                [](RenewalHarness& h) {
                                    h.send();
                                    h.send();
                                    // The first refusal renews; the second comes only after the new token is
                                    // in.
                                    auto late = std::move(h.requests.back());
                                    // The second request is held out of the queue, so its refusal
                                    // is only given after the grant.
                                    h.requests.pop_back();
                                    h.answerRequests();
                                    h.answerRenewal(Renewal::Outcome::granted(newTokens));
                                    // Refused with "old" after "new" is already in, the late
                                    // request is resent with "new" without a second renewal, so
                                    // renewals stays 1.
                                    h.requests.push_back(std::move(late));
                                    h.answerRequests();
                                },
                                {"new", "new"},
                                1,
                                {"new"},
                                {},
                                true},
                    RenewalCase{"ATokenRefusedAgainAfterTheRenewalIsTheRequestsOwnEnd",
                                [](RenewalHarness& h) {
                                    // With no token accepted, the retry with "new" is refused too.
                                    // That retry has no refusal callback, so the caller hears
                                    // "refused again" and no further renewal is asked.
                                    h.valid = "none";
                                    h.send();
                                    h.answerRequests();
                                    h.answerRenewal(Renewal::Outcome::granted(newTokens));
                                    h.answerRequests();
                                },
                                {"refused again"},
                                1,
                                {"new"},
                                {},
                                true},
                    RenewalCase{"ASignOutDuringARenewalDropsItsGrant",
                                [](RenewalHarness& h) {
                                    h.send();
                                    h.send();
                                    h.answerRequests();
                                    // A sign-out while the renewal is out means the grant arriving
                                    // afterwards is neither stored nor used. Both waiting callers
                                    // end as "not signed in", and the third send ends the same way
                                    // without a second renewal. forgotten stays empty because no
                                    // grant was refused.
                                    h.renewal->signOut();
                                    h.answerRenewal(Renewal::Outcome::granted(newTokens));
                                    h.answerRequests();
                                    h.send();
                                },
                                {"not signed in", "not signed in", "not signed in"},
                                1,
                                {},
                                {},
                                false},
                    RenewalCase{"ARefusedGrantEndsTheSignInAndForgetsIt",
                                [](RenewalHarness& h) {
                                    h.send();
                                    h.send();
                                    h.answerRequests();
                                    // A refused grant ends both waiting callers with its text,
                                    // forgets refresh-1 and ends the sign-in, so the later send
                                    // hears "not signed in".
                                    h.answerRenewal(Renewal::Outcome::refused("invalid_grant"));
                                    h.send();
                                },
                                {"invalid_grant", "invalid_grant", "not signed in"},
                                1,
                                {},
                                {"refresh-1"},
                                false},
                    RenewalCase{"ARefusalOfAReplacedRefreshTokenForgetsNothing",
                                [](RenewalHarness& h) {
                                    h.send();
                                    h.answerRequests();
                                    // Signed in anew meanwhile: the waiting caller goes on with the new
                                    // sign-in.
                                    h.renewal->signIn("other", "refresh-9");
                                    // The new sign-in's access token becomes the accepted one.
                                    h.valid = "other";
                                    // The refusal is for refresh-1, which signIn has already
                                    // replaced. So nothing is forgotten, the sign-in stays, and
                                    // the waiting caller is resent with "other" and goes through.
                                    h.answerRenewal(Renewal::Outcome::refused("invalid_grant"));
                                    h.answerRequests();
                                    EXPECT_EQ(h.renewal->refreshToken(), "refresh-9");
                                },
                                {"other"},
                                1,
                                {},
                                {},
                                true},
                    RenewalCase{"ARenewalWithoutAnAnswerKeepsTheSignIn",
                                [](RenewalHarness& h) {
                                    h.send();
                                    h.answerRequests();
                                    // A failed renewal, unlike a refused one, ends the waiting
                                    // caller with its text and keeps both tokens. The next send
                                    // still carries "old", is refused and starts a second renewal.
                                    // That renewal is never answered, so the second caller has
                                    // heard nothing yet.
                                    h.answerRenewal(Renewal::Outcome::failed("no answer"));
                                    h.send();
                                    h.answerRequests();
                                    EXPECT_EQ(h.renewal->refreshToken(), "refresh-1");
                                },
                                {"no answer", "(nothing yet)"},
                                2,
                                {},
                                {},
                                true},
                    RenewalCase{"ATokenNearItsExpiryIsRenewedBeforeItIsSent",
                                [](RenewalHarness& h) {
                                    // Although "new" would be accepted, its expiry lies within
                                    // renewalMargin. So send renews before queuing any request, as
                                    // the empty requests check shows.
                                    h.renewal->signIn("new", "refresh-1",
                                                      std::chrono::steady_clock::now() +
                                                          Renewal::renewalMargin / 2);
                                    h.send();
                                    EXPECT_TRUE(h.requests.empty());
                                    h.answerRenewal(Renewal::Outcome::granted(newTokens));
                                    h.answerRequests();
                                },
                                {"new"},
                                1,
                                {"new"},
                                {},
                                true},
                    RenewalCase{"WithoutAnAccessTokenTheFirstSendRenews",
                                [](RenewalHarness& h) {
                                    // With no access token there is nothing to try, so the first
                                    // send asks for a renewal before sending.
                                    h.renewal->signIn(std::nullopt, "refresh-1");
                                    h.send();
                                    h.answerRenewal(Renewal::Outcome::granted(newTokens));
                                    h.answerRequests();
                                },
                                {"new"},
                                1,
                                {"new"},
                                {},
                                true}),
    [](const testing::TestParamInfo<RenewalCase>& info) { return std::string(info.param.name); });

// Callers on many threads refused together share one renewal, answered on yet another thread.
TEST(TokenRenewalThreadsConcurrencyTest, CallersOnManyThreadsShareOneRenewal) {
    // The mutex guards answer and pairs with changed to wake the service thread.
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void(Renewal::Outcome)> answer;
    std::atomic<int> renewals = 0;
    auto renewal = std::make_shared<Renewal>(
        [&](const std::optional<std::string>&, std::function<void(Renewal::Outcome)> done) {
            // Atomic because the renew function can run on any caller thread.
            ++renewals;
            std::lock_guard lock(mutex);
            answer = std::move(done);
            changed.notify_all();
        },
        Renewal::Store(), Renewal::RefusedGrantPolicy());
    renewal->signIn("old", "refresh-1");

    constexpr int callers = 8;
    std::atomic<int> refusedCallers = 0;
    std::atomic<int> succeeded = 0;
    std::vector<std::thread> threads;
    for (int caller = 0; caller < callers; ++caller) {
        // The service grants only after all eight are refused, so every thread's first try carries
        // "old".
        threads.emplace_back([&] {
            renewal->send(
                [&](const std::string& token, std::function<void()> refused) {
                    // Only a retried request carries "new"; it is counted as a success and not
                    // refused.
                    if (token == "new") return void(++succeeded);
                    ++refusedCallers;
                    {
                        // Taking the mutex before notifying keeps the wake from falling between
                        // the service thread's predicate check and its wait, where it would be
                        // lost.
                        std::unique_lock lock(mutex);
                        changed.notify_all();
                    }
                    refused();
                },
                [](const std::optional<std::string>&) {});
        });
    }
    std::thread service([&] {
        std::unique_lock lock(mutex);
        // Waits until a renewal is out and all eight callers are refused, so the single grant
        // answers callers that were all refused together.
        changed.wait(lock, [&] { return answer && refusedCallers == callers; });
        auto done = std::exchange(answer, {});
        // Unlocked before done runs, because done resends the waiting requests, and a renewal
        // started from there would lock the same mutex on this thread.
        lock.unlock();
        done(Renewal::Outcome::granted(newTokens));
    });
    for (auto& thread : threads)
        thread.join();
    service.join();
    // Eight refusals, one renewal.
    EXPECT_EQ(renewals, 1);
    EXPECT_EQ(succeeded, callers);
}

} // namespace
