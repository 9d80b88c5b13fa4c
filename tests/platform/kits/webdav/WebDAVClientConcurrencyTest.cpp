#include "WebDAVReportRecorder.h"

#include "platform/foundation/RunLoop.h"
#include "support/RcloneWebDAVServer.h"
#include "support/TemporaryFolder.h"
#include "support/WebDAVRecordingServer.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<WebDAVClient> clientFor(const WebDAVRecordingServer& server) {
    return WebDAVClient::clientWithRootURL(URL::URLWithString(server.baseURL() + "/"), "user", "secret");
}

TEST(WebDAVClientConcurrencyTest, RunsFiveRequestsAtOnceAndReportsEachOnceOnTheMainThread) {
    WebDAVRecordingServer server;
    TemporaryFolder local;
    // Each answer waits until as many requests as the client may run have been in flight at once, so the
    // count shows however slowly they come; one more at once would show in the count too.
    server.setAnswers(
        {{"GET", "*", 200, {}, "slow", "", 0, static_cast<int>(WebDAVClient::maximumConcurrentRequests)}});
    auto client = clientFor(server);
    auto recorder = std::make_shared<WebDAVReportRecorder>();
    std::vector<std::shared_ptr<WebDAVRequest>> requests;
    for (int index = 0; index < 8; ++index) {
        requests.push_back(
            WebDAVRequest::getRequest("/take" + std::to_string(index), local.path(), recorder));
        client->enqueueRequest(requests.back());
    }
    client->enqueueRequest(requests.front()); // already queued: not again
    EXPECT_EQ(client->requestCount(), 8u);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder->reports.size() == 8; }, 30.0));
    RunLoop::main().runPending();
    EXPECT_EQ(recorder->reports.size(), 8u);
    EXPECT_EQ(client->requestCount(), 0u);
    for (const auto& request : requests) {
        const auto reports = recorder->reportsFor(*request);
        ASSERT_EQ(reports.size(), 1u) << request->path();
        EXPECT_TRUE(reports[0].onMainThread);
        EXPECT_EQ(reports[0].downloadedBytes, "slow");
    }
    const auto received = server.requests();
    ASSERT_EQ(received.size(), 8u);
    int mostAtOnce = 0;
    for (const auto& request : received)
        mostAtOnce = std::max(mostAtOnce, request.inFlight);
    EXPECT_EQ(mostAtOnce, static_cast<int>(WebDAVClient::maximumConcurrentRequests));
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

TEST(WebDAVClientConcurrencyTest, CancelledRequestsAndAGoneClientReportNothingAndLeaveNoFile) {
    WebDAVRecordingServer server;
    TemporaryFolder local;
    // Held, so nothing is answered before the cancellations however slowly this thread runs.
    server.setAnswers({{"GET", "*", 200, {}, std::string(100000, 'x'), "", 0, 0, true}});
    auto recorder = std::make_shared<WebDAVReportRecorder>();
    auto client = clientFor(server);
    std::vector<std::shared_ptr<WebDAVRequest>> requests;
    for (int index = 0; index < 7; ++index) {
        requests.push_back(
            WebDAVRequest::getRequest("/take" + std::to_string(index), local.path(), recorder));
        client->enqueueRequest(requests.back());
    }
    client->cancelRequest(requests[0]); // running
    client->cancelRequest(requests[6]); // waiting
    ASSERT_TRUE(server.requests().empty());
    client.reset(); // the five others end with their client

    // Another client's request, started now, ends after the server has answered all that reached it.
    auto other = clientFor(server);
    server.setAnswers({{"GET", "/last", 200, {}, "last", "", 0.5}, {"GET", "*", 200, {}, "x", "", 0.3}});
    const auto last = WebDAVRequest::getRequest("/last", local.path(), recorder);
    other->enqueueRequest(last);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return !recorder->reportsFor(*last).empty(); }, 30.0));
    RunLoop::main().runPending();
    EXPECT_EQ(recorder->reports.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

TEST(WebDAVClientConcurrencyTest, ListingsDownloadsAndUploadsRunTogether) {
    RcloneWebDAVServer server;
    TemporaryFolder local;
    for (int index = 0; index < 300; ++index)
        writeTextFile(server.root() + "/file" + std::to_string(index) + ".mp3", std::string(index, 'a'));
    writeTextFile(local.file("up.mp3"), std::string(500000, 'u'));
    auto client = WebDAVClient::clientWithRootURL(URL::URLWithString(server.rootURL()), "", "");
    auto recorder = std::make_shared<WebDAVReportRecorder>();
    std::vector<std::shared_ptr<WebDAVRequest>> requests;
    for (int index = 0; index < 4; ++index) {
        requests.push_back(WebDAVRequest::propfindRequest("/", recorder));
        requests.push_back(WebDAVRequest::getRequest("/file299.mp3", local.path(), recorder));
        requests.push_back(WebDAVRequest::putRequest("/up" + std::to_string(index) + ".mp3",
                                                     local.file("up.mp3"), recorder));
    }
    for (const auto& request : requests)
        client->enqueueRequest(request);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return recorder->reports.size() == requests.size(); }, 60.0));
    for (const auto& report : recorder->reports) {
        ASSERT_TRUE(report.result) << report.error->localizedDescription;
        if (report.request->kind() == WebDAVRequestKind::propfind) {
            EXPECT_GE(report.result->entries.size(), 300u);
        }
        if (report.request->kind() == WebDAVRequestKind::get) {
            EXPECT_EQ(report.downloadedBytes, std::string(299, 'a'));
        }
    }
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(readTextFile(server.root() + "/up" + std::to_string(index) + ".mp3"),
                  std::string(500000, 'u'));
}

} // namespace
