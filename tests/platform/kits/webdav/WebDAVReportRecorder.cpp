#include "WebDAVReportRecorder.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

void WebDAVReportRecorder::requestDidSucceedWithResult(const WebDAVRequest& request,
                                                       const WebDAVResult& result) {
    WebDAVReport report{&request, result, std::nullopt, RunLoop::main().isMainThread(), "", false};
    if (!result.downloadedFilePath.empty()) {
        report.downloadedBytes = readTextFile(result.downloadedFilePath);
        report.downloadedFileWasHidden = lastPathComponent(result.downloadedFilePath).starts_with(".");
    }
    reports.push_back(std::move(report));
}

void WebDAVReportRecorder::requestDidFailWithError(const WebDAVRequest& request, const Error& error) {
    reports.push_back({&request, std::nullopt, error, RunLoop::main().isMainThread(), "", false});
}

void WebDAVReportRecorder::requestDidReceiveData(const WebDAVRequest&, std::int64_t totalBytesReceived,
                                                 std::int64_t) {
    EXPECT_TRUE(RunLoop::main().isMainThread());
    EXPECT_GE(totalBytesReceived, lastBytesReceived);
    lastBytesReceived = totalBytesReceived;
}

void WebDAVReportRecorder::requestDidSendBodyData(const WebDAVRequest&, std::int64_t totalBytesSent,
                                                  std::int64_t) {
    EXPECT_TRUE(RunLoop::main().isMainThread());
    lastBytesSent = totalBytesSent;
}

void WebDAVReportRecorder::forget() {
    reports.clear();
    lastBytesReceived = 0;
    lastBytesSent = 0;
}

std::vector<WebDAVReport> WebDAVReportRecorder::reportsFor(const WebDAVRequest& request) const {
    std::vector<WebDAVReport> found;
    for (const auto& report : reports) {
        if (report.request == &request) found.push_back(report);
    }
    return found;
}

WebDAVReport runRequest(WebDAVClient& client, const std::shared_ptr<WebDAVRequest>& request,
                        const std::shared_ptr<WebDAVReportRecorder>& recorder) {
    // Requests made one after the other may share an address: only this one's reports count.
    recorder->forget();
    client.enqueueRequest(request);
    EXPECT_TRUE(recorder->reportsFor(*request).empty()) << "reported from within enqueueRequest";
    const bool reported =
        RunLoop::main().runUntil([&] { return !recorder->reportsFor(*request).empty(); }, 30.0);
    EXPECT_TRUE(reported) << request->method() << " " << request->path() << " was not reported";
    // Anything already on its way would arrive with these.
    RunLoop::main().runPending();
    const auto reports = recorder->reportsFor(*request);
    EXPECT_LE(reports.size(), 1u) << request->method() << " " << request->path() << " was reported twice";
    return reports.empty() ? WebDAVReport{} : reports.front();
}
