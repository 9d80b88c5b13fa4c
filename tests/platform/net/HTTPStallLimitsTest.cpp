#include "HTTPCoreTestSupport.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/HTTPStallLimits.h"
#include "platform/net/URLError.h"
#include "support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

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

} // namespace
