#pragma once

#include "platform/kits/webdav/WebDAVEntry.h"
#include "platform/kits/webdav/WebDAVRequest.h"
#include "platform/net/HTTPTransferEngine.h"
#include "platform/net/HTTPTransferObserver.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One HTTP exchange of a WebDAV request, as an observer of the HTTP core. The core writes a GET's body
// into an unnamed file of the destination folder (its temporary file); this keeps a PROPFIND's answer, which
// it reads into the listing (a look's: into its entry) on a global queue, and a MOVE's or DELETE's, whose
// statuses it reads when it is a 207; progress and the end go to the main run loop.
//
// Protocol: made for one exchange, handed to HTTPTransferEngine::start with its bodyDelivery(); the core
// then calls it on one worker thread. The handlers run on the main run loop: progress any number of
// times, then didEnd exactly once (also when the exchange was cancelled; the handler then drops it).
class WebDAVExchange final : public HTTPTransferObserver {
  public:
    struct Outcome {
        // The final answer, when one came.
        std::optional<HTTPURLResponse> response;
        // The transport's failure, a body that could not be written, a listing that could not be read.
        std::optional<Error> error;
        // PROPFIND answered 2xx: the listing (the folder and names beginning with "." left out).
        std::vector<WebDAVEntry> entries;
        // GET answered 2xx: the file holding the body, now the handler's.
        std::string downloadedFilePath;
        // MOVE or DELETE answered 207: the statuses its body holds, when it could be read.
        std::optional<std::vector<int>> multistatus;
    };
    struct Handlers {
        std::function<void(std::int64_t totalBytesSent, std::int64_t totalBytesExpected)> didSendBodyData;
        std::function<void(std::int64_t totalBytesReceived, std::int64_t totalBytesExpected)> didReceiveData;
        std::function<void(Outcome outcome)> didEnd;
        // On the core's worker, before didEnd is posted: the exchange ended without a 2xx answer (and
        // not a challenge, which is answered again), also when cancelled or abandoned as the process ends.
        std::function<void()> givenUp;
        // Whether a final answer that refuses counts as given up too. Not for a PUT straight to the name:
        // a refusal wrote nothing there, and a removal would take whatever another client put at it.
        bool givenUpOnRefusal = true;
    };

    // listedFolderServerPath: PROPFIND only, the decoded server path of the folder listed.
    WebDAVExchange(const WebDAVRequest& request, WebDAVPath listedFolderServerPath, Handlers handlers);
    ~WebDAVExchange() override;

    ResponseBodyDelivery bodyDelivery() const;

    void transferDidSendBodyData(std::int64_t bytesSent, std::int64_t totalBytesSent,
                                 std::int64_t totalBytesExpectedToSend) override;
    void transferDidReceiveResponse(const HTTPURLResponse& response) override;
    void transferDidReceiveData(Data bytes) override;
    void transferDidWriteData(std::int64_t bytesWritten, std::int64_t totalBytesWritten,
                              std::int64_t totalBytesExpectedToWrite) override;
    void transferDidFinish(HTTPTransferResult result) override;

  private:
    void reportBytesReceived();

    const WebDAVRequestKind kind_;
    const std::string destinationFolder_;
    const WebDAVPath listedFolderServerPath_;
    const std::shared_ptr<const Handlers> handlers_;

    // Worker thread only.
    bool bodyIsWanted_ = false;
    std::int64_t expectedLength_ = HTTPURLResponse::unknownLength;
    std::int64_t bytesReceived_ = 0;
    std::int64_t reportedBytesReceived_ = 0;
    std::chrono::steady_clock::time_point lastDataReport_;
};
