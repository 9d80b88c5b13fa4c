#include "platform/kits/OAuthHelper.h"
#include "platform/net/URLSession.h"
#include "support/http/LocalHTTPServer.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <set>

namespace {

TEST(OAuthHelperTest, StatesAndVerifiersAreFreshUnreservedTextsOf43Characters) {
    std::set<std::string> seen;
    for (int round = 0; round < 20; ++round) {
        for (const auto& made : {OAuthHelper::makeState(), OAuthHelper::makeCodeVerifier()}) {
            ASSERT_TRUE(made);
            EXPECT_EQ(made->size(), 43u);
            EXPECT_EQ(
                made->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                std::string::npos);
            EXPECT_TRUE(seen.insert(*made).second);
        }
    }
}

TEST(OAuthHelperTest, TheChallengeIsTheS256OfTheVerifier) {
    // The example of the PKCE standard (RFC 7636, appendix B).
    EXPECT_EQ(OAuthHelper::codeChallengeForVerifier("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
    EXPECT_EQ(OAuthHelper::codeChallengeMethod, "S256");
}

TEST(OAuthHelperTest, TheAuthorizationAddressEscapesEveryValue) {
    const std::vector<URLQueryItem> parameters = {
        {"response_type", "code"},     {"client_id", "id&admin=1"}, {"redirect_uri", "myboxapp://callback"},
        {"scope", "files.read write"}, {"state", "a+b/c=="},
    };
    EXPECT_EQ(OAuthHelper::authorizationAddress("https://account.example/authorize", parameters),
              "https://account.example/authorize?response_type=code&client_id=id%26admin%3D1&redirect_uri="
              "myboxapp%3A%2F%2Fcallback&scope=files.read%20write&state=a%2Bb%2Fc%3D%3D");
    EXPECT_EQ(OAuthHelper::authorizationAddress("https://a.example/auth?prompt=login", {{"state", "s"}}),
              "https://a.example/auth?prompt=login&state=s");
}

TEST(OAuthHelperTest, TheCallbackGivesTheFirstItemOfEachNameDecoded) {
    struct Case {
        std::string address;
        std::optional<std::string> code, state, error, errorDescription;
    };
    const Case cases[] = {
        {"myboxapp://callback?code=abc&state=s1", "abc", "s1", std::nullopt, std::nullopt},
        {"myboxapp://callback?code=first&code=second&state=s", "first", "s", std::nullopt, std::nullopt},
        {"myboxapp://callback?error=access_denied&error_description=The+user+said+no%21&state=s",
         std::nullopt, "s", "access_denied", "The user said no!"},
        {"myboxapp://callback?code=a%2Fb%3D&state=x#fragment=ignored", "a/b=", "x", std::nullopt,
         std::nullopt},
        {"myboxapp://callback?code", "", std::nullopt, std::nullopt, std::nullopt},
        {"myboxapp://callback?code=%zz&state=kept", std::nullopt, "kept", std::nullopt, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.address);
        const auto callback = OAuthHelper::parseCallback(URL::URLWithString(testCase.address));
        ASSERT_TRUE(callback);
        EXPECT_EQ(callback->code, testCase.code);
        EXPECT_EQ(callback->state, testCase.state);
        EXPECT_EQ(callback->error, testCase.error);
        EXPECT_EQ(callback->errorDescription, testCase.errorDescription);
    }
    EXPECT_FALSE(OAuthHelper::parseCallback(URL::URLWithString("myboxapp://callback")));
}

TEST(OAuthHelperTest, AFormBodyEscapesNamesAndValues) {
    EXPECT_EQ(OAuthHelper::formBody({{"grant_type", "authorization_code"},
                                     {"code", "a&b=c"},
                                     {"client_secret", "s p+a/c\xC3\xA9"},
                                     {"flag", std::nullopt}}),
              "grant_type=authorization_code&code=a%26b%3Dc&client_secret=s%20p%2Ba%2Fc%C3%A9&flag");
    EXPECT_EQ(OAuthHelper::formBody({}), "");
}

TEST(OAuthHelperTest, TokenAnswersAreReadStrictly) {
    using Kind = OAuthTokenAnswer::Kind;
    struct Case {
        std::string body;
        Kind kind;
    };
    const Case cases[] = {
        {R"({"access_token":"A","token_type":"bearer","refresh_token":"R","expires_in":3600,"scope":"s"})",
         Kind::granted},
        {R"({"access_token":"A","expires_in":"3600"})", Kind::granted},
        {R"({"error":"invalid_grant","error_description":"Refresh token has expired"})", Kind::refused},
        {R"({"error":"invalid_client"})", Kind::refused},
        {R"(not json)", Kind::malformed},
        {R"(["access_token"])", Kind::malformed},
        {R"({"token_type":"bearer"})", Kind::malformed},
        {R"({"access_token":""})", Kind::malformed},
        {R"({"access_token":7})", Kind::malformed},
        {R"({"access_token":"A","refresh_token":5})", Kind::malformed},
        {R"({"access_token":"A","expires_in":-1})", Kind::malformed},
        {R"({"access_token":"A","expires_in":1.5})", Kind::malformed},
        {R"({"access_token":"A","expires_in":"soon"})", Kind::malformed},
    };
    for (const auto& [body, kind] : cases) {
        SCOPED_TRACE(body);
        const auto answer = OAuthHelper::parseTokenAnswer(body);
        EXPECT_EQ(answer.kind, kind) << answer.errorDescription;
        if (kind == Kind::malformed) {
            EXPECT_FALSE(answer.errorDescription.empty());
        }
    }
    const auto granted = OAuthHelper::parseTokenAnswer(cases[0].body).tokens;
    EXPECT_EQ(granted.accessToken, "A");
    EXPECT_EQ(granted.tokenType, "bearer");
    EXPECT_EQ(granted.refreshToken, "R");
    EXPECT_EQ(granted.expiresIn, 3600);
    EXPECT_EQ(granted.scope, "s");
    const auto refused = OAuthHelper::parseTokenAnswer(cases[2].body);
    EXPECT_EQ(refused.error, "invalid_grant");
    EXPECT_EQ(refused.errorDescription, "Refresh token has expired");
}

TEST(OAuthHelperTest, ATokenAnswerNestedThirtyThousandLevelsIsMalformedAndNeverShown) {
    // About 150 KB, as a server that wants the application gone would send it.
    const std::string body = R"({"access_token":"A","refresh_token":"R","x":)" + std::string(30000, '[') +
                             std::string(30000, ']') + "}";
    EXPECT_EQ(OAuthHelper::parseTokenAnswer(body).kind, OAuthTokenAnswer::Kind::malformed);
    EXPECT_EQ(OAuthHelper::tokenAnswerForConsole(body), std::nullopt);
    EXPECT_EQ(OAuthHelper::tokenAnswerForConsole(R"({"refresh_token":"R","inner":[{"id_token":"I"}],"n":1})"),
              R"({"inner":[{"id_token":"[hidden]"}],"n":1,"refresh_token":"[hidden]"})");
}

} // namespace

namespace {

// The one token request against a token endpoint on 127.0.0.1 that answers as its grant type asks.
class OAuthTokenRequestTest : public testing::Test {
  protected:
    void SetUp() override {
        server.route(
            "POST", "/oauth2/token", [](const RecordedRequest& request, httplib::Response& response) {
                const auto answer = [&](int status, const std::string& body) {
                    response.status = status;
                    response.set_content(body, "application/json");
                };
                if (request.body.find("grant_type=granted") != std::string::npos)
                    return answer(200,
                                  R"({"access_token":"a-1","token_type":"bearer","refresh_token":"r-2"})");
                if (request.body.find("grant_type=refused") != std::string::npos)
                    return answer(400, R"({"error":"invalid_grant","error_description":"spent"})");
                if (request.body.find("grant_type=failing") != std::string::npos)
                    return answer(500, R"({"access_token":"a-1"})");
                answer(200, "not JSON");
            });
        server.start();
    }

    OAuthTokenReply request(const std::string& grantType, const std::string& endpoint) {
        auto ended = std::make_shared<std::promise<OAuthTokenReply>>();
        auto future = ended->get_future();
        OAuthHelper::requestTokens(URLSession::sharedSession(), endpoint,
                                   {{"grant_type", grantType}, {"code", "a b&c=d"}},
                                   [ended](const OAuthTokenReply& reply) { ended->set_value(reply); });
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the token request did not end";
            return {};
        }
        return future.get();
    }

    LocalHTTPServer server;
};

TEST_F(OAuthTokenRequestTest, PostsTheEscapedFormAndReadsTheAnswerAsItsStatusAllows) {
    using Kind = OAuthTokenAnswer::Kind;
    const struct {
        const char* grantType;
        bool answered;
        Kind kind;
        int status;
    } cases[] = {
        {"granted", true, Kind::granted, 200},
        {"refused", true, Kind::refused, 400},
        {"failing", true, Kind::malformed, 500},
        {"unreadable", true, Kind::malformed, 200},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.grantType);
        server.clearRequests();
        const auto reply = request(testCase.grantType, server.baseURL() + "/oauth2/token");
        EXPECT_EQ(reply.answered(), testCase.answered);
        EXPECT_EQ(reply.statusCode(), testCase.status);
        EXPECT_EQ(reply.answer.kind, testCase.kind);
        const auto sent = server.requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(sent[0].body,
                  OAuthHelper::formBody({{"grant_type", testCase.grantType}, {"code", "a b&c=d"}}));
        EXPECT_EQ(sent[0].body.find("a b&c=d"), std::string::npos);
    }
    const auto granted = request("granted", server.baseURL() + "/oauth2/token");
    EXPECT_EQ(granted.answer.tokens.accessToken, "a-1");
    EXPECT_EQ(granted.answer.tokens.refreshToken, "r-2");
    EXPECT_EQ(request("refused", server.baseURL() + "/oauth2/token").answer.error, "invalid_grant");
}

TEST_F(OAuthTokenRequestTest, NoAnswerIsAFailureOfTheTransfer) {
    const std::string endpoint = server.baseURL() + "/oauth2/token";
    server.stop();
    const auto reply = request("granted", endpoint);
    EXPECT_FALSE(reply.answered());
    EXPECT_TRUE(reply.error);
}

} // namespace
