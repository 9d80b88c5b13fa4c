#include "platform/foundation/Base64.h"
#include "platform/kits/webdav/DigestAuthorization.h"
#include "platform/kits/webdav/HTTPAuthenticationChallenge.h"
#include "platform/kits/webdav/WebDAVAuthenticator.h"
#include "support/http/TextPattern.h"

#include <gtest/gtest.h>

namespace {

using Challenges = std::vector<HTTPAuthenticationChallenge>;

std::string parameterOf(const std::string& authorization, const std::string& name) {
    const auto match = TextPattern(name + "=(\"([^\"]*)\"|([^, ]*))").search(authorization);
    if (!match) return "";
    return (*match)[2].empty() ? (*match)[3] : (*match)[2];
}

TEST(HTTPAuthenticationChallengeTest, ReadsChallengesAndTheirParameters) {
    const auto challenges = HTTPAuthenticationChallenge::challengesFromFields(
        {R"(Basic realm="one, two", Digest realm="x@y", nonce="n\"1", qop="auth,auth-int", algorithm=MD5)",
         "Negotiate abc==, NTLM", "Bearer", R"(  ,, Digest REALM = "spaced" , stale=TRUE)"});
    ASSERT_EQ(challenges.size(), 6u);
    EXPECT_EQ(challenges[0].scheme, "basic");
    EXPECT_EQ(challenges[0].parameter("realm"), "one, two");
    EXPECT_EQ(challenges[1].scheme, "digest");
    EXPECT_EQ(challenges[1].parameter("realm"), "x@y");
    EXPECT_EQ(challenges[1].parameter("nonce"), "n\"1");
    EXPECT_EQ(challenges[1].parameter("qop"), "auth,auth-int");
    EXPECT_EQ(challenges[1].parameter("algorithm"), "MD5");
    EXPECT_EQ(challenges[2].scheme, "negotiate");
    EXPECT_TRUE(challenges[2].parameters.empty());
    EXPECT_EQ(challenges[3].scheme, "ntlm");
    EXPECT_EQ(challenges[4].scheme, "bearer");
    EXPECT_EQ(challenges[5].parameter("realm"), "spaced");
    EXPECT_EQ(challenges[5].parameter("stale"), "TRUE");
}

TEST(HTTPAuthenticationChallengeTest, SkipsWhatDoesNotRead) {
    for (const char* field : {"", ",,,", "=", "\"quoted\"", "Basic realm=\"unterminated", "=x, =y"}) {
        const auto challenges = HTTPAuthenticationChallenge::challengesFromFields({field});
        for (const auto& challenge : challenges)
            EXPECT_FALSE(challenge.scheme.empty()) << field;
    }
    EXPECT_EQ(HTTPAuthenticationChallenge::challengesFromFields({"Basic realm=\"unterminated"})[0].parameter(
                  "realm"),
              "unterminated");
}

// The worked examples of RFC 2617 (3.5) and RFC 7616 (3.9.1).
TEST(DigestAuthorizationTest, ComputesThePublishedExamples) {
    const HTTPAuthenticationChallenge rfc2617{"digest",
                                              {{"realm", "testrealm@host.com"},
                                               {"qop", "auth,auth-int"},
                                               {"nonce", "dcd98b7102dd2f0e8b11d0f600bfb0c093"},
                                               {"opaque", "5ccc069c403ebaf9f0171e9517f40e41"}}};
    const auto md5 =
        digestAuthorization(rfc2617, {"Mufasa", "Circle Of Life", "GET", "/dir/index.html", 1, "0a4f113b"});
    ASSERT_TRUE(md5);
    EXPECT_EQ(parameterOf(*md5, "response"), "6629fae49393a05397450978507c4ef1");
    EXPECT_EQ(parameterOf(*md5, "nc"), "00000001");
    EXPECT_EQ(parameterOf(*md5, "opaque"), "5ccc069c403ebaf9f0171e9517f40e41");

    const std::map<std::string, std::string> rfc7616 = {
        {"realm", "http-auth@example.org"},
        {"qop", "auth, auth-int"},
        {"nonce", "7ypf/xlj9XXwfDPEoM4URrv/xwf94BcCAzFZH4GiTo0v"},
        {"opaque", "FQhe/qaU925kfnzjCev0ciny7QMkPqMAFRtzCUYo5tdS"}};
    const DigestAnswerInput input{"Mufasa", "Circle of Life",
                                  "GET",    "/dir/index.html",
                                  1,        "f2/wE4q74E6zIJEtWaHKaf5wv/H5QzzpXusqGemxURZJ"};
    auto sha256 = rfc7616;
    sha256["algorithm"] = "SHA-256";
    EXPECT_EQ(parameterOf(*digestAuthorization({"digest", sha256}, input), "response"),
              "753927fa0e85d155564e2e272a28d1802ca10daf4496794697cf8db5856cb6c1");
    auto withMD5 = rfc7616;
    withMD5["algorithm"] = "MD5";
    EXPECT_EQ(parameterOf(*digestAuthorization({"digest", withMD5}, input), "response"),
              "8ca523f5e9506fed4657c9700eebdbec");
}

TEST(DigestAuthorizationTest, DeclinesWhatItDoesNotOffer) {
    const DigestAnswerInput input{"user", "secret", "GET", "/", 1, "abc"};
    const std::vector<std::map<std::string, std::string>> refused = {
        {{"realm", "r"}, {"nonce", "n"}, {"algorithm", "SHA-1"}},
        {{"realm", "r"}, {"nonce", "n"}, {"qop", "auth-int"}},
        {{"realm", "r"}},
        // Values the answer would copy into its header line.
        {{"realm", "r\r\nX-Injected: 1"}, {"nonce", "n"}},
        {{"realm", "r"}, {"nonce", "n\r"}},
        {{"realm", "r"}, {"nonce", "n"}, {"opaque", "o\nX-Injected: 1"}},
        {{"realm", "r"}, {"nonce", "n"}, {"qop", "auth\r"}},
        {{"realm", "r\x01"}, {"nonce", "n"}},
        {{"realm", "r"}, {"nonce", "n"}, {"opaque", std::string("o\0p", 3)}},
    };
    for (const auto& parameters : refused)
        EXPECT_FALSE(digestAuthorization({"digest", parameters}, input));
    EXPECT_FALSE(
        digestAuthorization({"digest", {{"nonce", "n"}}}, {"us\r\ner", "secret", "GET", "/", 1, "abc"}));
    const auto withoutQop = digestAuthorization({"digest", {{"realm", "r"}, {"nonce", "n"}}}, input);
    ASSERT_TRUE(withoutQop);
    EXPECT_EQ(withoutQop->find("qop"), std::string::npos);
    EXPECT_EQ(withoutQop->find("cnonce"), std::string::npos);
}

TEST(DigestAuthorizationTest, QuotesWhatTheServerSent) {
    const auto value = digestAuthorization({"digest", {{"realm", "a\"b\\c"}, {"nonce", "n"}}},
                                           {"us\"er", "secret", "GET", "/", 1, "abc"});
    ASSERT_TRUE(value);
    EXPECT_NE(value->find(R"(username="us\"er")"), std::string::npos) << *value;
    EXPECT_NE(value->find(R"(realm="a\"b\\c")"), std::string::npos) << *value;
}

TEST(WebDAVAuthenticatorTest, AChallengeHoldingACarriageReturnIsNeverAnswered) {
    WebDAVAuthenticator authenticator("user", "secret");
    const auto answered = authenticator.answerChallenges(
        {{"digest", {{"realm", "r\rX-Injected: 1"}, {"nonce", "n"}}}}, "GET", "/");
    EXPECT_FALSE(answered);
    EXPECT_FALSE(authenticator.authorizationForRequest("GET", "/"));
}

TEST(WebDAVAuthenticatorTest, AnswersTheStrongestChallengeAndKeepsUsingIt) {
    WebDAVAuthenticator authenticator("user", "p@ss:word");
    EXPECT_FALSE(authenticator.authorizationForRequest("GET", "/"));
    EXPECT_FALSE(authenticator.answerChallenges({{"bearer", {}}, {"negotiate", {}}}, "GET", "/"));

    const auto basic =
        authenticator.answerChallenges({{"bearer", {}}, {"basic", {{"realm", "r"}}}}, "GET", "/");
    ASSERT_TRUE(basic);
    EXPECT_EQ(*basic, "Basic " + base64Encode(dataFromString("user:p@ss:word")));
    EXPECT_EQ(authenticator.authorizationForRequest("PUT", "/a"), basic);

    const Challenges both = {{"basic", {{"realm", "r"}}},
                             {"digest", {{"realm", "r"}, {"nonce", "n"}, {"qop", "auth"}}}};
    const auto digest = authenticator.answerChallenges(both, "PROPFIND", "/a%20b/");
    ASSERT_TRUE(digest);
    EXPECT_TRUE(digest->starts_with("Digest ")) << *digest;
    EXPECT_EQ(parameterOf(*digest, "uri"), "/a%20b/");
    EXPECT_EQ(parameterOf(*digest, "nc"), "00000001");
    const auto next = authenticator.authorizationForRequest("GET", "/b");
    ASSERT_TRUE(next);
    EXPECT_EQ(parameterOf(*next, "nc"), "00000002");
    EXPECT_NE(parameterOf(*next, "cnonce"), parameterOf(*digest, "cnonce"));
    EXPECT_EQ(next->find("p@ss"), std::string::npos);
}

} // namespace
