#include "HTTPCoreTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TerminationRequest.h"
#include "platform/net/HTTPStallLimits.h"
#include "platform/net/URLError.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// What the trickling server sends every interval.
enum class Trickle {
    headerLines,    // a status line, then a header line each time, never ending the head
    interimAnswers, // a whole interim answer ("102 Processing") each time, never a final one
};

// A server on 127.0.0.1 that reads one request (its head and the body its Content-Length names), then
// trickles its answer, never ending it; it gives up after a bounded count of lines or when the client hangs
// up.
class TricklingHeaderServer {
  public:
    explicit TricklingHeaderServer(double interval, Trickle trickle = Trickle::headerLines)
        : trickle_(trickle) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "the trickling server could not listen";
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, interval] { serve(interval); });
    }
    ~TricklingHeaderServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int linesSent() const { return linesSent_; }

  private:
    void serve(double interval) {
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        std::string request;
        char buffer[4096];
        std::size_t wanted = std::string::npos;
        while (wanted == std::string::npos || request.size() < wanted) {
            const auto got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
            const auto end = request.find("\r\n\r\n");
            if (wanted == std::string::npos && end != std::string::npos) {
                const auto field = request.find("Content-Length: ");
                const std::size_t body =
                    field == std::string::npos ? 0 : std::stoul(request.substr(field + 16));
                wanted = end + 4 + body;
            }
        }
        const bool interim = trickle_ == Trickle::interimAnswers;
        std::string line = interim ? "HTTP/1.1 102 Processing\r\n\r\n" : "HTTP/1.1 200 OK\r\n";
        for (int count = 0; count < 100 && !stopping_; ++count) {
            if (::send(connection, line.data(), line.size(), MSG_NOSIGNAL) < 0) break;
            ++linesSent_;
            if (!interim) line = "X-Trickle: " + std::to_string(count) + "\r\n";
            std::this_thread::sleep_for(std::chrono::duration<double>(interval));
        }
        ::close(connection);
    }

    const Trickle trickle_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::atomic<int> linesSent_ = 0;
    std::thread thread_;
};

// The limits lowered to a fraction of a second, so a server that trickles shows them without a minute's
// wait; the request's own idle time-out (60 s) never runs out here.
class HTTPStallLimitsTest : public testing::Test {
  protected:
    void SetUp() override {
        addTestRoutes(server);
        server.start();
        previous = HTTPStallLimits::setCurrent({0.5, 0.5, 1024});
    }
    void TearDown() override { HTTPStallLimits::setCurrent(previous); }

    struct Outcome {
        std::optional<Error> error;
        bool ended = false;
    };
    Outcome runDownload(const URLRequest& request) {
        auto outcome = std::make_shared<Outcome>();
        auto task = mainQueueSession()->downloadTaskWithRequest(
            request, [outcome](const auto&, const auto&, const std::optional<Error>& error) {
                outcome->error = error;
                outcome->ended = true;
            });
        task->resume();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome->ended; }, 20.0));
        return *outcome;
    }
    std::string address(const std::string& path) const { return server.baseURL() + path; }

    LocalHTTPServer server;
    TemporaryFolder folder;
    HTTPStallLimits previous;
};

TEST_F(HTTPStallLimitsTest, AnAnswerThatTricklesPastItsLimitTimesOut) {
    // 2 KB a second: always moving, never complete within the half second.
    server.setResponsePace(100, 0.05);
    const auto outcome = runDataTask(requestFor(address("/bytes/20000")));
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::timedOut));
    EXPECT_NE(outcome.error->localizedDescription.find("not complete within 0.5 seconds"), std::string::npos)
        << outcome.error->localizedDescription;
}

TEST_F(HTTPStallLimitsTest, AFileTransferEndsOnlyWhenAWindowMovesTooFewBytes) {
    struct Case {
        std::string name;
        std::size_t chunkBytes;
        double pause;
        bool timesOut;
    };
    const Case cases[] = {
        {"500 bytes a second", 50, 0.1, true},
        // Longer than a window and than the answer limit, yet 80 KB a second.
        {"80 KB a second", 4096, 0.05, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.setResponsePace(testCase.chunkBytes, testCase.pause);
        const auto outcome = runDownload(requestFor(address("/bytes/100000")));
        ASSERT_TRUE(outcome.ended);
        EXPECT_EQ(outcome.error.has_value(), testCase.timesOut);
        if (outcome.error) {
            EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::timedOut));
            EXPECT_NE(outcome.error->localizedDescription.find("Fewer than 1024 bytes moved in 0.5 seconds"),
                      std::string::npos)
                << outcome.error->localizedDescription;
        }
    }
}

TEST_F(HTTPStallLimitsTest, AnUploadFromAFileIsAFileTransferNotAnAnswer) {
    // 4 KB every 50 ms: about 1.3 s for the file, past the answer limit.
    server.setRequestBodyPause(0.05);
    const std::string path = folder.path() + "/upload.bin";
    const Data bytes = patternBytes(100000);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const auto outcome = runUploadTask(requestFor(address("/echo"), "PUT"), HTTPBody::fromFile(path));
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    EXPECT_TRUE(*outcome.data == bytes);
}

TEST_F(HTTPStallLimitsTest, TricklingAfterTheBodyCannotKeepAnUploadAlive) {
    // A header line, or a whole "102 Processing", every 50 ms keeps the idle time-out (60 s) from running
    // out; the answer's head must still end within the answer limit (0.5 s here) of its first status line.
    struct Case {
        Trickle trickle;
        std::string told;
    };
    for (const auto& testCase : {Case{Trickle::headerLines, "header fields did not end within 0.5 seconds"},
                                 Case{Trickle::interimAnswers, "did not end within 0.5 seconds"}}) {
        SCOPED_TRACE(testCase.told);
        TricklingHeaderServer trickler(0.05, testCase.trickle);
        const std::string path = folder.path() + "/upload.bin";
        const Data bytes = patternBytes(20000);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        const auto outcome =
            runUploadTask(requestFor(trickler.baseURL() + "/upload", "PUT"), HTTPBody::fromFile(path));
        ASSERT_TRUE(outcome.error);
        EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::timedOut))
            << outcome.error->localizedDescription;
        EXPECT_NE(outcome.error->localizedDescription.find(testCase.told), std::string::npos)
            << outcome.error->localizedDescription;
        EXPECT_LT(trickler.linesSent(), 100) << "the exchange ended before the server gave up";
    }
}

// A request whose server keeps it waiting (an interim answer every 0.3 s, for 30 s, within every limit) is
// abandoned once the process is asked to end, with a console line saying so: ending never waits on a server.
TEST_F(HTTPStallLimitsTest, AWaitOnAServerIsAbandonedOnceTheProcessIsAskedToEnd) {
    HTTPStallLimits::setCurrent({60, 60, 1});
    TricklingHeaderServer trickler(0.3, Trickle::interimAnswers);
    ConsoleCapture console;
    std::thread asker([&trickler] {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (trickler.linesSent() == 0 && std::chrono::steady_clock::now() < giveUpAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        TerminationRequest::request();
    });
    const auto outcome = runDataTask(requestFor(trickler.baseURL() + "/waits"));
    asker.join();
    TerminationRequest::withdrawForTesting();
    EXPECT_TRUE(outcome.error);
    EXPECT_LT(trickler.linesSent(), 100) << "the server gave up first";
    EXPECT_TRUE(console.contains("HTTP GET abandoned: the device is ending"));
}

} // namespace
