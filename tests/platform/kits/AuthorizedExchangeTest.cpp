#include "platform/kits/AuthorizedExchange.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Exchange = AuthorizedExchange<std::string>;
using Renewal = Exchange::Renewal;

const std::string api = "https://api.example.test";
const std::string elsewhere = "https://files.elsewhere.test";

// A service that takes one access token and answers what the case says; the renewal answers when the case
// says so. Each request writes down how it ended: the status it heard, or "failed: " and the failure.
class ExchangeHarness {
  public:
    ExchangeHarness() {
        renewal = std::make_shared<Renewal>(
            [this](const std::optional<std::string>&, std::function<void(Renewal::Outcome)> done) {
                ++renewals;
                answerRenewal = std::move(done);
            },
            Renewal::Store(), Renewal::RefusedGrantPolicy());
        renewal->signIn("old", "refresh");
    }

    struct Sending {
        std::size_t request;
        std::string address;
        std::optional<std::string> authorization;
        Exchange::Refused refused;
    };

    // A request to the address through the exchange; its sendings wait in `sendings` for an answer.
    void send(const std::string& address, AuthorizedRefusal refusal = AuthorizedRefusal::renewOnce) {
        const std::size_t request = heard.size();
        heard.emplace_back("(nothing yet)");
        exchange.send(
            URL::URLWithString(address + "/2/files"),
            [this, request, address](const std::optional<std::string>& authorization,
                                     Exchange::Refused refused) {
                authorizations.push_back(authorization.value_or("(none)"));
                sendings.push_back({request, address, authorization, std::move(refused)});
            },
            [this, request](const std::optional<std::string>& failure) {
                heard[request] = "failed: " + failure.value_or("not signed in");
            },
            refusal);
    }

    // The same with a token the caller holds.
    void sendHolding(const std::string& token) {
        const std::size_t request = heard.size();
        heard.emplace_back("(nothing yet)");
        exchange.sendWithToken(
            token, URL::URLWithString(api + "/2/files"),
            [this, request](const std::optional<std::string>& authorization, Exchange::Refused refused) {
                authorizations.push_back(authorization.value_or("(none)"));
                sendings.push_back({request, api, authorization, std::move(refused)});
            },
            [this, request](const std::optional<std::string>& failure) {
                heard[request] = "failed: " + failure.value_or("not signed in");
            });
    }

    // Answers every sending out: the token the service takes gets 200, any other 401 from `from` (the
    // address asked, unless the case redirects it).
    void answerSendings(const std::optional<std::string>& redirectedTo = std::nullopt) {
        while (!sendings.empty()) {
            auto sending = std::move(sendings.front());
            sendings.erase(sendings.begin());
            const bool taken = sending.authorization == "Bearer " + validToken;
            const int status = taken ? 200 : 401;
            const HTTPURLResponse answer(URL::URLWithString(redirectedTo.value_or(sending.address) + "/x"),
                                         status, HTTPHeaderFields());
            if (sending.refused(answer)) continue;
            heard[sending.request] = std::to_string(status);
        }
    }

    void renew(Renewal::Outcome outcome) {
        ASSERT_TRUE(answerRenewal) << "no renewal is out";
        std::exchange(answerRenewal, {})(std::move(outcome));
    }

    std::shared_ptr<Renewal> renewal;
    Exchange exchange{nullptr, {}};
    std::string validToken = "new";
    std::vector<Sending> sendings;
    std::function<void(Renewal::Outcome)> answerRenewal;
    std::size_t renewals = 0;
    std::vector<std::string> heard;
    std::vector<std::string> authorizations;
};

const Renewal::Outcome granted = Renewal::Outcome::granted({"new", std::nullopt, std::nullopt});

struct ExchangeCase {
    const char* name;
    std::function<void(ExchangeHarness&)> road;
    std::vector<std::string> heard;
    std::size_t renewals;
    std::vector<std::string> authorizations;
};

class AuthorizedExchangeTest : public testing::TestWithParam<ExchangeCase> {};

TEST_P(AuthorizedExchangeTest, SendsAndRenewsAsTheCaseSays) {
    const auto& test = GetParam();
    ExchangeHarness harness;
    harness.exchange = Exchange(harness.renewal, {api});
    test.road(harness);
    EXPECT_EQ(harness.heard, test.heard);
    EXPECT_EQ(harness.renewals, test.renewals);
    EXPECT_EQ(harness.authorizations, test.authorizations);
    EXPECT_TRUE(harness.sendings.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Roads, AuthorizedExchangeTest,
    testing::Values(ExchangeCase{"ARefusalRenewsOnceAndSendsAgain",
                                 [](ExchangeHarness& h) {
                                     h.send(api);
                                     h.answerSendings();
                                     h.renew(granted);
                                     h.answerSendings();
                                 },
                                 {"200"},
                                 1,
                                 {"Bearer old", "Bearer new"}},
                    ExchangeCase{
                        "RefusalsTogetherShareOneRenewal",
                        [](ExchangeHarness& h) {
                            for (int request = 0; request < 3; ++request)
                                h.send(api);
                            h.answerSendings();
                            h.renew(granted);
                            h.answerSendings();
                        },
                        {"200", "200", "200"},
                        1,
                        {"Bearer old", "Bearer old", "Bearer old", "Bearer new", "Bearer new", "Bearer new"}},
                    ExchangeCase{"ASecondRefusalAfterTheRenewalIsTheAnswer",
                                 [](ExchangeHarness& h) {
                                     h.validToken = "none";
                                     h.send(api);
                                     h.answerSendings();
                                     h.renew(granted);
                                     h.answerSendings();
                                 },
                                 {"401"},
                                 1,
                                 {"Bearer old", "Bearer new"}},
                    ExchangeCase{"AFailedRenewalFailsEveryRequestThatWaited",
                                 [](ExchangeHarness& h) {
                                     for (int request = 0; request < 3; ++request)
                                         h.send(api);
                                     h.answerSendings();
                                     h.renew(Renewal::Outcome::failed(std::string("no answer")));
                                 },
                                 {"failed: no answer", "failed: no answer", "failed: no answer"},
                                 1,
                                 {"Bearer old", "Bearer old", "Bearer old"}},
                    ExchangeCase{"ARefusalFromAnotherHostStartsNoRenewal",
                                 [](ExchangeHarness& h) {
                                     h.send(api);
                                     h.answerSendings(elsewhere);
                                 },
                                 {"401"},
                                 0,
                                 {"Bearer old"}},
                    ExchangeCase{"ARequestToAnotherHostGoesWithoutTheTokenAndRenewsNothing",
                                 [](ExchangeHarness& h) {
                                     h.send(elsewhere);
                                     h.answerSendings();
                                 },
                                 {"401"},
                                 0,
                                 {"(none)"}},
                    ExchangeCase{"ARefusalTheRequestTakesAsItsAnswerRenewsNothing",
                                 [](ExchangeHarness& h) {
                                     h.send(api, AuthorizedRefusal::isTheAnswer);
                                     h.answerSendings();
                                 },
                                 {"401"},
                                 0,
                                 {"Bearer old"}},
                    ExchangeCase{"ATokenRefusedAfterItWasReplacedGoesAgainWithTheNewOneUnrenewed",
                                 [](ExchangeHarness& h) {
                                     h.renewal->signIn("new", "refresh");
                                     h.sendHolding("old");
                                     h.answerSendings();
                                 },
                                 {"200"},
                                 0,
                                 {"Bearer old", "Bearer new"}},
                    ExchangeCase{"AKitThatKeepsItsTokensElsewhereRenewsEveryRefusal",
                                 [](ExchangeHarness& h) {
                                     h.exchange =
                                         Exchange(h.renewal, {api}, "Bearer ", RefusedTokenRenewal::always);
                                     h.renewal->signIn("newer", "refresh");
                                     h.sendHolding("old");
                                     h.answerSendings();
                                     h.renew(granted);
                                     h.answerSendings();
                                 },
                                 {"200"},
                                 1,
                                 {"Bearer old", "Bearer new"}},
                    ExchangeCase{"NoSignInFailsWithoutASending",
                                 [](ExchangeHarness& h) {
                                     h.renewal->signOut();
                                     h.send(api);
                                 },
                                 {"failed: not signed in"},
                                 0,
                                 {}}),
    [](const testing::TestParamInfo<ExchangeCase>& info) { return std::string(info.param.name); });

TEST(AuthorizedExchangeOrigins, TheTokenGoesOnlyToTheServicesOwnOrigins) {
    const Exchange exchange(nullptr, {"https://API.example.test/2", "http://127.0.0.1:8080"});
    const struct {
        const char* address;
        bool carries;
    } cases[] = {
        {"https://api.example.test/2/files", true},
        {"HTTPS://api.EXAMPLE.test", true},
        {"http://api.example.test/2/files", false},
        {"https://api.example.test:8443/2/files", false},
        {"https://api.example.test.evil.test/2", false},
        {"https://evil.test@api.example.test/2", true},
        {"https://api.example.test@evil.test/2", false},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.0.0.1:8081/x", false},
        {"/2/files", false},
        {"", false},
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(exchange.carriesToken(testCase.address), testCase.carries) << testCase.address;
}

TEST(AuthorizedExchangeForms, TheKitWritesItsOwnAuthorizationAndTheCallerMayHoldTheToken) {
    auto renewal = std::make_shared<Renewal>(
        [](const std::optional<std::string>&, std::function<void(Renewal::Outcome)> done) {
            done(Renewal::Outcome::granted({"https://api.example.test/token/2", std::nullopt, std::nullopt}));
        },
        Renewal::Store(), Renewal::RefusedGrantPolicy());
    renewal->signIn(std::nullopt, "refresh");
    const Exchange exchange(renewal, {api}, "");
    std::vector<std::string> sent;
    std::vector<std::string> heard;
    int renewing = 0;
    const auto transfer = [&](const URLRequest& request, Exchange::Refused refused) {
        const auto authorization = request.valueForHTTPHeaderField("Authorization");
        sent.push_back(authorization.value_or("(none)"));
        const bool taken = authorization == "https://api.example.test/token/2";
        if (refused(HTTPURLResponse(request.url, taken ? 200 : 401, HTTPHeaderFields()))) return;
        heard.push_back(taken ? "200" : "401");
    };
    const auto fail = [&](const std::optional<std::string>&) { heard.push_back("failed"); };
    URLRequest request(URL::URLWithString(api + "/folder"));
    exchange.sendWithToken(std::nullopt, request, transfer, fail);
    exchange.sendWithToken("https://api.example.test/token/1", request, transfer, fail,
                           AuthorizedRefusal::renewOnce, [&] { ++renewing; });
    EXPECT_EQ(sent, (std::vector<std::string>{"(none)", "https://api.example.test/token/1",
                                              "https://api.example.test/token/2"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"401", "200"}));
    EXPECT_EQ(renewing, 1);
}

} // namespace
