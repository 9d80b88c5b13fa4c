#pragma once

#include "platform/kits/webdav/WebDAVClient.h"
#include "platform/kits/webdav/WebDAVRequestDelegate.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One report a request delegate heard.
struct WebDAVReport {
    const WebDAVRequest* request = nullptr;
    std::optional<WebDAVResult> result;
    std::optional<Error> error;
    bool onMainThread = false;
    // GET: the bytes of the handed-over file, read during the report, and whether it was hidden.
    std::string downloadedBytes;
    bool downloadedFileWasHidden = false;
};

// A request delegate that writes down every report, as the screens would receive them.
class WebDAVReportRecorder : public WebDAVRequestDelegate {
  public:
    void requestDidSucceedWithResult(const WebDAVRequest& request, const WebDAVResult& result) override;
    void requestDidFailWithError(const WebDAVRequest& request, const Error& error) override;
    void requestDidReceiveData(const WebDAVRequest& request, std::int64_t totalBytesReceived,
                               std::int64_t totalBytesExpected) override;
    void requestDidSendBodyData(const WebDAVRequest& request, std::int64_t totalBytesSent,
                                std::int64_t totalBytesExpected) override;

    // Forgets every report and figure.
    void forget();
    // The reports about that request, in order.
    std::vector<WebDAVReport> reportsFor(const WebDAVRequest& request) const;

    std::vector<WebDAVReport> reports;
    std::int64_t lastBytesReceived = 0;
    std::int64_t lastBytesSent = 0;
};

// Forgets what the recorder heard, enqueues the request and runs the main run loop until it is reported (at
// most 30 s); the test fails when no report or more than one comes.
WebDAVReport runRequest(WebDAVClient& client, const std::shared_ptr<WebDAVRequest>& request,
                        const std::shared_ptr<WebDAVReportRecorder>& recorder);
