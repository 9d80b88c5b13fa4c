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

// A WebDAV MOVE is done on 201 or 204 only, a 207 only by every status its body holds; a DELETE on 200 or
// 204. Everything else is a failure told with the server's status.
TEST(HTTPAnswerRuleTest, AMoveOrDeleteIsDoneOnlyOnTheStatusesThatSaySo) {
    using Statuses = std::optional<std::vector<int>>;
    struct Case {
        int status;
        Statuses multistatus;
        bool isMove;
        int failureCode; // 0: done
    };
    const Case cases[] = {
        {201, std::nullopt, true, 0},
        {204, std::nullopt, true, 0},
        {200, std::nullopt, true, 200},
        {202, std::nullopt, true, 202},
        {207, std::nullopt, true, 207},                          // a body that could not be read
        {207, std::vector<int>{}, true, 207},                    // no status in it
        {207, std::vector<int>{200, 204}, true, 0},              // every status a success
        {207, std::vector<int>{200, 423}, true, 423},            // one member failed
        {207, std::vector<int>{0}, true, 0 /* unread status */}, // told below
        {412, std::nullopt, true, 412},
        {200, std::nullopt, false, 0},
        {204, std::nullopt, false, 0},
        {201, std::nullopt, false, 201},
        {202, std::nullopt, false, 202},
        {207, std::vector<int>{403}, false, 403},
    };
    for (const auto& c : cases) {
        const auto failure = c.isMove
                                 ? failureOfConfirmingAnswer(answer(c.status), {201, 204}, c.multistatus)
                                 : failureOfConfirmingAnswer(answer(c.status), {200, 204}, c.multistatus);
        const bool unreadMember = c.multistatus && c.multistatus->size() == 1 && c.multistatus->front() == 0;
        SCOPED_TRACE(std::to_string(c.status) + (c.isMove ? " MOVE" : " DELETE"));
        EXPECT_EQ(bool(failure), c.failureCode != 0 || unreadMember);
        if (failure && !unreadMember) {
            EXPECT_EQ(failure->code, c.failureCode);
            EXPECT_NE(failure->localizedDescription.find("status " + std::to_string(c.status)),
                      std::string::npos)
                << failure->localizedDescription;
        }
    }
    // Every other request keeps the plain rule: a 202 is a success there.
    EXPECT_FALSE(failureOfAnswer(answer(202)));
}

} // namespace
