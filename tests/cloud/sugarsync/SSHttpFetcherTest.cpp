#include "cloud/sugarsync/SSHttpFetcher.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLError.h"
#include "support/http/LocalHTTPSServer.h"

#include <gtest/gtest.h>

namespace {

// Routes: any method /echo answers the body back; GET /bytes/N answers N bytes; GET /missing answers 404
// with an XML body.
void addRoutes(LocalHTTPServer& server) {
    const auto echo = [](const RecordedRequest& request, httplib::Response& response) {
        response.set_content(request.body, "application/octet-stream");
    };
    for (const char* method : {"GET", "POST", "PUT", "DELETE"})
        server.route(method, "/echo", echo);
    server.route("GET", "/bytes/([0-9]+)", [](const RecordedRequest& request, httplib::Response& response) {
        response.set_content(std::string(std::stoul(request.matches.at(0)), 'b'), "application/octet-stream");
    });
    server.route("GET", "/missing", [](const RecordedRequest&, httplib::Response& response) {
        response.status = 404;
        response.set_content("<error>not here</error>", "application/xml");
    });
}

class SSHttpFetcherTest : public testing::Test {
  protected:
    void SetUp() override {
        addRoutes(server);
        server.start();
        SSHttpFetcher::setProgressReceiver([this](float fraction) {
            EXPECT_TRUE(RunLoop::main().isMainThread());
            fractions.push_back(fraction);
        });
    }
    void TearDown() override { SSHttpFetcher::setProgressReceiver(nullptr); }

    std::shared_ptr<SSHttpFetcher> fetcher(const std::string& path) {
        return SSHttpFetcher::initWithURL(URL::URLWithString(server.baseURL() + path));
    }
    // Runs the main run loop until the completion came; checks that it came once, on the main thread.
    void run(const std::function<void(SSHttpFetcher::CompletionHandler)>& start) {
        int calls = 0;
        start([&calls] {
            EXPECT_TRUE(RunLoop::main().isMainThread());
            ++calls;
        });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return calls > 0; }, 20.0));
        RunLoop::main().runUntil([] { return false; }, 0.05);
        EXPECT_EQ(calls, 1);
    }

    LocalHTTPServer server;
    std::vector<float> fractions;
};

TEST_F(SSHttpFetcherTest, OnlyTheHeadersSetAreSentAndTheSecondOfTwoEqualNamesWins) {
    struct Case {
        std::string method;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"GET", {"Accept", "Accept-Encoding", "Authorization", "Host", "User-Agent"}},
        {"DELETE", {"Accept", "Accept-Encoding", "Authorization", "Host", "User-Agent"}},
        {"PUT", {"Accept", "Accept-Encoding", "Authorization", "Content-Length", "Host", "User-Agent"}},
        {"POST", {"Accept", "Accept-Encoding", "Authorization", "Content-Length", "Host", "User-Agent"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.method);
        server.clearRequests();
        auto request = fetcher("/echo");
        request->setHeaderValue("first", "Authorization");
        request->setHeaderValue("Jakarta Commons-HttpClient/3.1", "User-Agent");
        request->setHeaderValue("second", "authorization");
        run([&](SSHttpFetcher::CompletionHandler done) {
            if (testCase.method == "GET") request->get(done);
            if (testCase.method == "DELETE") request->httpDelete(done);
            if (testCase.method == "PUT") request->put("<a/>", done);
            if (testCase.method == "POST") request->post("<a/>", done);
        });
        const auto received = server.requests().at(0);
        std::vector<std::string> names;
        for (const auto& [name, value] : received.headers)
            names.push_back(name);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(received.method, testCase.method);
        EXPECT_EQ(names, testCase.names);
        EXPECT_EQ(received.header("Authorization"), "second");
        EXPECT_EQ(received.header("User-Agent"), "Jakarta Commons-HttpClient/3.1");
        EXPECT_EQ(request->response()->statusCode(), 200);
        EXPECT_FALSE(request->error());
        EXPECT_EQ(request->data(), dataFromString(received.body));
    }
}

TEST_F(SSHttpFetcherTest, AnErrorStatusFinishesWithTheServersAnswer) {
    auto request = fetcher("/missing");
    run([&](auto done) { request->get(done); });
    EXPECT_FALSE(request->error());
    EXPECT_EQ(request->response()->statusCode(), 404);
    EXPECT_EQ(request->data(), dataFromString("<error>not here</error>"));
}

TEST_F(SSHttpFetcherTest, AThousandBytePutReportsFractionsRisingToOne) {
    auto request = fetcher("/echo");
    run([&](auto done) { request->putBinary(Data(1000, 7), done); });
    EXPECT_EQ(server.requests().at(0).body.size(), 1000u);
    // The upload's fractions, then the answer's (1000 bytes echoed back).
    ASSERT_GE(fractions.size(), 2u);
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
    const auto uploadEnd = std::find(fractions.begin(), fractions.end(), 1.0f);
    ASSERT_NE(uploadEnd, fractions.end());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), uploadEnd + 1));
    EXPECT_GT(fractions.front(), 0.0f);
}

TEST_F(SSHttpFetcherTest, ADownloadReportsTheFractionReceived) {
    auto request = fetcher("/bytes/300000");
    run([&](auto done) { request->get(done); });
    EXPECT_EQ(request->data()->size(), 300000u);
    ASSERT_FALSE(fractions.empty());
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_FLOAT_EQ(fractions.back(), 1.0f);
}

TEST_F(SSHttpFetcherTest, AnAnswerOverSixtyFourMegabytesIsRefusedNotGathered) {
    auto request = fetcher("/bytes/" + std::to_string(64 * 1024 * 1024 + 1));
    run([&](auto done) { request->get(done); });
    ASSERT_TRUE(request->error());
    EXPECT_TRUE(hasURLErrorCode(*request->error(), URLErrorCode::dataLengthExceedsMaximum));
    EXPECT_FALSE(request->data());
}

TEST_F(SSHttpFetcherTest, AConnectionThatFailsAfterPartOfTheBodyLeavesNoData) {
    server.setDropAfterBodyBytes(1000);
    auto request = fetcher("/bytes/50000");
    run([&](auto done) { request->get(done); });
    ASSERT_TRUE(request->error());
    EXPECT_TRUE(hasURLErrorCode(*request->error(), URLErrorCode::networkConnectionLost));
    EXPECT_FALSE(request->data());
    EXPECT_EQ(request->response()->statusCode(), 200);
}

TEST(SSHttpFetcherSecurityTest, AServerWithASelfSignedCertificateFailsWithATransportError) {
    LocalHTTPSServer server;
    addRoutes(server);
    server.start();
    auto request = SSHttpFetcher::initWithURL(URL::URLWithString(server.baseURL() + "/bytes/10"));
    bool ended = false;
    request->get([&ended] { ended = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 20.0));
    ASSERT_TRUE(request->error());
    EXPECT_TRUE(hasURLErrorCode(*request->error(), URLErrorCode::serverCertificateUntrusted));
    EXPECT_FALSE(request->data());
    EXPECT_FALSE(request->response());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(SSHttpFetcherTextTest, ResultToStringReadsOnlyUTF8) {
    EXPECT_EQ(SSHttpFetcher::resultToString(dataFromString("<a>é</a>")), "<a>é</a>");
    EXPECT_EQ(SSHttpFetcher::resultToString(Data()), "");
    EXPECT_FALSE(SSHttpFetcher::resultToString(Data{0x3c, 0xff, 0xfe, 0x3e}));
    EXPECT_FALSE(SSHttpFetcher::resultToString(Data{0xc3}));
}

} // namespace
