#include "platform/net/HTTPAnswerRule.h"
#include "platform/net/URLError.h"

#include <gtest/gtest.h>

namespace {

HTTPURLResponse answer(int status, std::vector<HTTPHeaderFields::Field> fields = {}) {
    return HTTPURLResponse(URL::URLWithString("http://127.0.0.1/dav/take.mp3"), status,
                           HTTPHeaderFields(std::move(fields)));
}

TEST(HTTPAnswerRuleTest, OnlyATwoHundredStatusIsASuccess) {
    for (const int status : {200, 201, 204, 206, 207, 299})
        EXPECT_FALSE(failureOfAnswer(answer(status))) << status;
    struct Case {
        int status;
        std::string told;
    };
    const Case failures[] = {
        {199, "The server answered with status 199"},
        {300, "The server answered with status 300 without saying where to"},
        {304, "The server answered with status 304 without saying where to"},
        {401, "The server answered with status 401"},
        {404, "The server answered with status 404"},
        {500, "The server answered with status 500"},
        {503, "The server answered with status 503"},
    };
    for (const auto& failure : failures) {
        const auto error = failureOfAnswer(answer(failure.status));
        ASSERT_TRUE(error) << failure.status;
        EXPECT_EQ(error->code, failure.status);
        EXPECT_EQ(error->localizedDescription, failure.told);
    }
}

TEST(HTTPAnswerRuleTest, ARedirectNotFollowedIsAFailureToldWithWhereItPoints) {
    for (const int status : {301, 302, 303, 307, 308}) {
        const auto error =
            failureOfAnswer(answer(status, {{"Location", "https://other.example/dav/?token=secret#part"}}));
        ASSERT_TRUE(error) << status;
        EXPECT_EQ(error->code, status);
        EXPECT_EQ(error->localizedDescription, "The server answered with status " + std::to_string(status) +
                                                   " and points to https://other.example/dav/");
    }
    const auto hostile =
        failureOfAnswer(answer(302, {{"Location", "/moved\x1b[2J/" + std::string(300, 'x')}}));
    ASSERT_TRUE(hostile);
    EXPECT_EQ(hostile->localizedDescription.find('\x1b'), std::string::npos);
    EXPECT_LT(hostile->localizedDescription.size(), 300u);
}

TEST(HTTPAnswerRuleTest, NoAnswerIsAFailure) {
    const auto error = failureOfAnswer(std::nullopt);
    ASSERT_TRUE(error);
    EXPECT_TRUE(hasURLErrorCode(*error, URLErrorCode::badServerResponse));
}

} // namespace
