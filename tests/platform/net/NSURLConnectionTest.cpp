#include "HTTPCoreTestSupport.h"

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/URLError.h"
#include "support/http/LocalHTTPSServer.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Collects a connection's events, checking that each comes on the main thread.
class RecordingConnectionDelegate : public NSURLConnectionDataDelegate {
  public:
    void didSendBodyData(NSURLConnection&, std::int64_t, std::int64_t totalBytesWritten,
                         std::int64_t totalBytesExpectedToWrite) override {
        note("sent");
        fractions.push_back(static_cast<double>(totalBytesWritten) /
                            static_cast<double>(totalBytesExpectedToWrite));
    }
    void didReceiveResponse(NSURLConnection&, const HTTPURLResponse& answer) override {
        note("response");
        response = answer;
    }
    void didReceiveData(NSURLConnection&, const Data& bytes) override {
        note("data");
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    void didFailWithError(NSURLConnection&, const Error& failure) override {
        note("fail");
        error = failure;
        ended = true;
    }
    void connectionDidFinishLoading(NSURLConnection&) override {
        note("finish");
        ended = true;
    }

    // The events with repeats of one kind shown once.
    std::vector<std::string> kinds() const {
        std::vector<std::string> distinct;
        for (const auto& event : events) {
            if (distinct.empty() || distinct.back() != event) distinct.push_back(event);
        }
        return distinct;
    }

    std::vector<std::string> events;
    std::vector<double> fractions;
    std::optional<HTTPURLResponse> response;
    Data data;
    std::optional<Error> error;
    bool ended = false;

  private:
    void note(const std::string& event) {
        EXPECT_TRUE(RunLoop::main().isMainThread());
        EXPECT_FALSE(ended) << event << " after the end";
        events.push_back(event);
    }
};

class NSURLConnectionTest : public testing::Test {
  protected:
    void SetUp() override {
        addTestRoutes(server);
        // The process keeps its cookies; the path keeps this one away from every other test's requests.
        server.route("GET", "/cookie/set", [](const RecordedRequest& request, httplib::Response& response) {
            response.set_header("Set-Cookie",
                                request.queryItems.find("name")->second + "=baked; Path=/cookie");
        });
        server.route("GET", "/cookie/check", [](const RecordedRequest&, httplib::Response&) {});
        // /error/STATUS/N: that status with N bytes, chunked.
        server.route("GET", "/error/(\\d+)/(\\d+)",
                     [](const RecordedRequest& request, httplib::Response& response) {
                         response.status = std::stoi(request.matches[0]);
                         const std::size_t size = std::stoul(request.matches[1]);
                         response.set_chunked_content_provider(
                             "text/plain", [size](std::size_t offset, httplib::DataSink& sink) {
                                 static const std::string block(65536, 'e');
                                 const std::size_t count = std::min(block.size(), size - offset);
                                 if (count > 0 && !sink.write(block.data(), count)) return false;
                                 if (offset + count == size) sink.done();
                                 return true;
                             });
                     });
        server.start();
    }

    std::shared_ptr<RecordingConnectionDelegate> load(const URLRequest& request) {
        auto delegate = std::make_shared<RecordingConnectionDelegate>();
        NSURLConnection::connectionWithRequest(request, delegate);
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return delegate->ended; }, 20.0));
        return delegate;
    }
    std::string address(const std::string& path) const { return server.baseURL() + path; }

    LocalHTTPServer server;
};

TEST_F(NSURLConnectionTest, EventsComeOnTheMainThreadInOrder) {
    const auto delegate = load(requestFor(address("/bytes/600000")));
    EXPECT_EQ(delegate->kinds(), (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_TRUE(delegate->data == patternBytes(600000));
    EXPECT_EQ(delegate->response->statusCode(), 200);
    EXPECT_EQ(delegate->response->expectedContentLength(), 600000);
}

TEST_F(NSURLConnectionTest, OnlyTheHeaderFieldsSetAreSentAndTheLastValueWins) {
    URLRequest request = requestFor(address("/echo"));
    request.setValue("first", "X-Key");
    request.setValue("second", "X-Key");
    request.setValue("Jakarta Commons-HttpClient/3.1", "User-Agent");
    // The codings are the core's to ask for: only those it undoes, and no transfer coding.
    request.setValue("br", "Accept-Encoding");
    request.setValue("gzip", "TE");
    load(request);
    const auto received = server.requests().front();
    std::multiset<std::string> names;
    for (const auto& [name, value] : received.headers)
        names.insert(name);
    EXPECT_EQ(names,
              (std::multiset<std::string>{"Accept", "Accept-Encoding", "Host", "User-Agent", "X-Key"}));
    EXPECT_EQ(received.header("Accept-Encoding"), "gzip, deflate");
    EXPECT_EQ(received.header("X-Key"), "second");
    EXPECT_EQ(received.header("User-Agent"), "Jakarta Commons-HttpClient/3.1");
}

TEST_F(NSURLConnectionTest, AnErrorStatusFinishesWithTheServersAnswer) {
    const auto delegate = load(requestFor(address("/status/404")));
    EXPECT_EQ(delegate->kinds(), (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_EQ(delegate->response->statusCode(), 404);
    EXPECT_EQ(std::string(delegate->data.begin(), delegate->data.end()), "status 404");
    EXPECT_FALSE(delegate->error);
}

TEST_F(NSURLConnectionTest, AnUploadReportsFractionsRisingToOne) {
    URLRequest request = requestFor(address("/echo"), "PUT");
    request.httpBody = patternBytes(1000);
    const auto delegate = load(request);
    ASSERT_FALSE(delegate->fractions.empty());
    for (std::size_t index = 1; index < delegate->fractions.size(); ++index) {
        EXPECT_GT(delegate->fractions[index], delegate->fractions[index - 1]);
    }
    EXPECT_DOUBLE_EQ(delegate->fractions.back(), 1.0);
    EXPECT_EQ(delegate->kinds().front(), "sent");
    EXPECT_EQ(server.requests().front().body.size(), 1000u);
}

TEST_F(NSURLConnectionTest, ABodyCutShortFailsAfterTheResponse) {
    server.setDropAfterBodyBytes(100);
    const auto delegate = load(requestFor(address("/bytes/5000")));
    ASSERT_TRUE(delegate->error);
    EXPECT_TRUE(hasURLErrorCode(*delegate->error, URLErrorCode::networkConnectionLost));
    EXPECT_EQ(delegate->events.front(), "response");
    EXPECT_EQ(delegate->events.back(), "fail");
}

TEST_F(NSURLConnectionTest, AnAnswerIsHeldToTheMemoryLimitAndAFileTransferIsNot) {
    const std::size_t overLimit = HTTPTransferOptions::defaultMaximumBodyBytes + 4096;
    struct Case {
        std::string name;
        HTTPExchangeKind kind;
        bool arrives;
    };
    const Case cases[] = {
        {"an answer", HTTPExchangeKind::answer, false},
        {"a file transfer", HTTPExchangeKind::fileTransfer, true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Chunked, so only the bytes received can tell.
        const URLRequest request = requestFor(address("/chunked/" + std::to_string(overLimit)));
        auto delegate = std::make_shared<RecordingConnectionDelegate>();
        NSURLConnection::connectionWithRequest(request, delegate, HTTPBody(), testCase.kind);
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->ended; }, 60.0));
        if (testCase.arrives) {
            ASSERT_FALSE(delegate->error) << delegate->error->localizedDescription;
            EXPECT_EQ(delegate->data.size(), overLimit);
        } else {
            ASSERT_TRUE(delegate->error);
            EXPECT_TRUE(hasURLErrorCode(*delegate->error, URLErrorCode::dataLengthExceedsMaximum));
            EXPECT_LE(delegate->data.size(), HTTPTransferOptions::defaultMaximumBodyBytes);
        }
    }
}

// Only a 2xx answer's body is the file a transfer carries: an error answer's is held to what an answer may
// hold, however long the server goes on.
TEST_F(NSURLConnectionTest, AFileTransfersErrorAnswerIsHeldToTheMemoryLimit) {
    const std::size_t overLimit = HTTPTransferOptions::defaultMaximumBodyBytes + 65536;
    auto delegate = std::make_shared<RecordingConnectionDelegate>();
    NSURLConnection::connectionWithRequest(requestFor(address("/error/500/" + std::to_string(overLimit))),
                                           delegate, HTTPBody(), HTTPExchangeKind::fileTransfer);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->ended; }, 60.0));
    ASSERT_TRUE(delegate->error) << "the whole error answer was handed on";
    EXPECT_TRUE(hasURLErrorCode(*delegate->error, URLErrorCode::dataLengthExceedsMaximum))
        << delegate->error->localizedDescription;
    EXPECT_LE(delegate->data.size(), HTTPTransferOptions::defaultMaximumBodyBytes);
}

TEST_F(NSURLConnectionTest, CookiesSetByOneAnswerGoWithTheNextRequest) {
    load(requestFor(address("/cookie/set?name=connectionCookie")));
    load(requestFor(address("/cookie/check")));
    EXPECT_EQ(server.requests().back().header("Cookie"), "connectionCookie=baked");

    URLRequest withoutCookies = requestFor(address("/cookie/check"));
    withoutCookies.httpShouldHandleCookies = false;
    load(withoutCookies);
    EXPECT_FALSE(server.requests().back().hasHeader("Cookie"));
}

TEST_F(NSURLConnectionTest, RedirectsAreFollowed) {
    const auto delegate = load(requestFor(address("/redirect?to=" + percentEncoded(address("/bytes/10")))));
    EXPECT_EQ(delegate->response->url().absoluteString(), address("/bytes/10"));
    EXPECT_TRUE(delegate->data == patternBytes(10));
}

TEST_F(NSURLConnectionTest, AfterCancelNoEventComesAndTheDelegateIsLetGo) {
    server.setResponseDelay(30);
    auto delegate = std::make_shared<RecordingConnectionDelegate>();
    std::weak_ptr<RecordingConnectionDelegate> watched = delegate;
    auto connection = NSURLConnection::connectionWithRequest(requestFor(address("/bytes/10")), delegate);
    delegate.reset();
    ASSERT_TRUE(server.waitForRequestCount(1, 10));
    connection->cancel();
    EXPECT_TRUE(watched.expired());
    server.setResponseDelay(0);
    RunLoop::main().runUntil([] { return false; }, 0.2);
}

TEST(NSURLConnectionSecurityTest, AnUntrustedCertificateFailsTheExchange) {
    LocalHTTPSServer server;
    addTestRoutes(server);
    server.start();
    auto delegate = std::make_shared<RecordingConnectionDelegate>();
    NSURLConnection::connectionWithRequest(requestFor(server.baseURL() + "/bytes/10"), delegate);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return delegate->ended; }, 20.0));
    ASSERT_TRUE(delegate->error);
    EXPECT_TRUE(hasURLErrorCode(*delegate->error, URLErrorCode::serverCertificateUntrusted));
    EXPECT_EQ(delegate->events, std::vector<std::string>{"fail"});
}

} // namespace
