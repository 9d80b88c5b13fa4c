#pragma once

#include "platform/foundation/Result.h"
#include "platform/kits/drive/DriveFileList.h"
#include "platform/kits/drive/DriveQuery.h"
#include "platform/kits/drive/DriveServiceTicket.h"
#include "platform/kits/google/GIDAuthorizer.h"
#include "platform/net/HTTPURLResponse.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class DriveTransferProgress;
class URLSession;

// The downloaded content of a media query: a hidden temporary file, removed when the completion returns
// (move it away inside).
struct DriveMediaFile {
    std::string path;
};

// What a query gives: nothing (delete), a file list, a file resource (create, update), or the media.
using DriveQueryResult = std::variant<std::monostate, DriveFileList, DriveFile, DriveMediaFile>;

// The service object of Drive API v3 ("<base>/drive/v3/files", uploads at "<base>/upload/drive/v3/files").
// Every request carries the authorizer's access token; a 401 renews it once and sends the request once
// more. An upload of a file up to resumableUploadThreshold is one multipart request (metadata, then the file
// streamed from disk with its MIME type); a longer one is a resumable upload, as the service's guide advises:
// the metadata starts a session whose address (below the upload address) then takes the file, streamed
// from disk, in one PUT. A failed
// answer's error describes itself with the service's own message, its code is the HTTP status.
//
// Protocol: make it with std::make_shared on the main thread; set authorizer (and the two flags and
// uploadProgressBlock, which a query takes over when it is run); executeQuery on the main thread. Completions
// run on the main queue, exactly once; the service is kept alive until they have run.
class DriveService : public std::enable_shared_from_this<DriveService> {
  public:
    using Completion = std::function<void(const std::shared_ptr<DriveServiceTicket>& ticket,
                                          const DriveQueryResult& result, const std::optional<Error>& error)>;

    // baseURL: "https://www.googleapis.com", no trailing "/".
    explicit DriveService(std::string baseURL);
    ~DriveService();
    DriveService(const DriveService&) = delete;
    DriveService& operator=(const DriveService&) = delete;

    std::shared_ptr<GIDAuthorizer> authorizer;
    // A list query whose answer names a next page is sent again for that page until the last one; the
    // completion hears every page's files in one list, in order, without a next page token. A page token the
    // service gives twice in one listing ends it with an error.
    bool shouldFetchNextPages = false;
    // A request the service answered 429 or 5xx is sent again after a wait on the main queue, at most three
    // attempts in all; the last answer goes to the completion.
    bool retryEnabled = false;
    DriveServiceTicket::UploadProgressBlock uploadProgressBlock;
    // Files longer than this go up as resumable uploads.
    std::uintmax_t resumableUploadThreshold = 5 * 1024 * 1024;

    std::shared_ptr<DriveServiceTicket> executeQuery(const DriveQuery& query, Completion completion);

  private:
    struct Exchange;
    // The exchange's request through the authorizer's authorised exchange.
    void send(const std::shared_ptr<Exchange>& exchange);
    void start(const std::shared_ptr<Exchange>& exchange, const URLRequest& request,
               const AuthorizedExchange<Error>::Refused& refused);
    // Asks the service for a resumable upload session; the file follows once it is made.
    void startResumableUpload(const std::shared_ptr<Exchange>& exchange, std::uintmax_t length);
    // Sends the file to the session the answer names; false when it names none below the upload address.
    bool sendToSession(const std::shared_ptr<Exchange>& exchange, const HTTPURLResponse& response);
    // Sends the request once more after a wait when the answer allows it and attempts are left.
    bool retryLater(const std::shared_ptr<Exchange>& exchange, int statusCode);
    // Gathers a page of a listing; sends the request of the next one, else ends the listing.
    void gather(const std::shared_ptr<Exchange>& exchange, DriveFileList page);
    void finish(const std::shared_ptr<Exchange>& exchange, DriveQueryResult result,
                std::optional<Error> error);

    const std::string baseURL_;
    const std::shared_ptr<DriveTransferProgress> progress_;
    const std::shared_ptr<URLSession> session_;
};
