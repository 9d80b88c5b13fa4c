#pragma once

#include "platform/foundation/NSProgress.h"
#include "platform/foundation/URL.h"
#include "platform/kits/AuthorizedExchange.h"
#include "platform/kits/ListingLimit.h"
#include "platform/kits/dropbox/DBAppConfiguration.h"
#include "platform/kits/dropbox/DBMetadata.h"
#include "platform/kits/dropbox/DBRequestError.h"
#include "platform/net/HTTPBody.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/net/URLRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class URLSession;
class URLSessionTransferProgress;

// How an upload treats a file already at its path.
enum class DBWriteMode { add, overwrite };

// The Dropbox API client of a signed-in user. RPC routes go to the API host with a JSON body; upload and
// download go to the content host with their argument as JSON in the Dropbox-API-Arg header (every
// character outside ASCII, and DEL, written as \uXXXX, as the service asks of a header). Every request
// carries the access token as a bearer token, to those two hosts only, through AuthorizedExchange: a
// refused access token (401) is renewed once with the refresh token and the request sent once more. A
// refresh token the service no longer takes ends the sign-in: both tokens are forgotten (memory and
// keychain) and the request fails with an authorization error. Tokens live in the keychain store
// (accessTokenAccount, refreshTokenAccount) and in memory, never in a console line or an error text.
//
// Threads: main thread only. Completions run exactly once on the main queue, never before the call
// returns; so do progress changes.
class DBUserClient : public std::enable_shared_from_this<DBUserClient> {
  public:
    static constexpr const char* accessTokenAccount = "DropboxAccessToken";
    static constexpr const char* refreshTokenAccount = "DropboxRefreshToken";

    struct ListFolderResult {
        std::vector<DBMetadata> entries; // entries the reader could not make sense of are left out
        std::string cursor;
        bool hasMore = false;
    };
    using ListFolderCompletion =
        std::function<void(std::optional<ListFolderResult> result, std::optional<DBRequestError> error)>;
    using MetadataCompletion =
        std::function<void(std::optional<DBMetadata> metadata, std::optional<DBRequestError> error)>;
    // The downloaded file lies at location until the completion returns: move it away inside.
    using DownloadCompletion =
        std::function<void(std::optional<DBMetadata> metadata, std::optional<URL> location,
                           std::optional<DBRequestError> error)>;
    using ErrorCompletion = std::function<void(std::optional<DBRequestError> error)>;

    // The tokens it starts with: no access token means it renews before the first request.
    DBUserClient(DBAppConfiguration configuration, std::optional<std::string> accessToken,
                 std::optional<std::string> refreshToken);
    ~DBUserClient();
    DBUserClient(const DBUserClient&) = delete;
    DBUserClient& operator=(const DBUserClient&) = delete;

    // The access token in use; none after revokeAndForget or a refused renewal.
    std::optional<std::string> accessToken() const { return renewal_->accessToken(); }
    // False once the tokens are forgotten (revokeAndForget, or a refresh token the service refused).
    bool isSignedIn() const { return renewal_->isSignedIn(); }

    // files/list_folder: the first page of the folder ("" is the root).
    void listFolder(const std::string& path, ListFolderCompletion completion);
    // files/upload: the file's bytes, streamed from it, to path. A file longer than the configuration's
    // uploadRequestLimit goes up through an upload session instead (upload_session/start, append_v2 for
    // each further chunk, finish with the commit), each request a range of the file read as it is sent; the
    // progress counts the whole file.
    std::shared_ptr<NSProgress> upload(const std::string& path, DBWriteMode mode, bool autorename, bool mute,
                                       const URL& fileURL, MetadataCompletion completion);
    // files/download: the file at path into a temporary file.
    std::shared_ptr<NSProgress> download(const std::string& path, DownloadCompletion completion);
    // files/create_folder_v2, files/move_v2, files/delete_v2: the metadata of what was made, moved, deleted.
    void createFolder(const std::string& path, bool autorename, MetadataCompletion completion);
    void move(const std::string& fromPath, const std::string& toPath, bool autorename,
              MetadataCompletion completion);
    void deleteItem(const std::string& path, MetadataCompletion completion);
    // auth/token/revoke with the access token, then the client forgets its tokens (memory and keychain)
    // whatever the answer; every later request fails with an authorization error.
    void revokeAndForget(ErrorCompletion completion);

  private:
    struct UploadSession;
    using AnswerCompletion =
        std::function<void(const std::optional<HTTPURLResponse>& response, const std::string& body,
                           const std::optional<DBRequestError>& error)>;
    using Renewal = TokenRenewal<DBRequestError>;
    using Exchange = AuthorizedExchange<DBRequestError>;

    // The request through the authorised exchange; a sign-in that has ended fails it later, on the main
    // queue.
    void sendAuthorized(const URLRequest& request, Exchange::RequestTransfer transfer,
                        std::function<void(const DBRequestError&)> fail);
    // An RPC route: POST to the API host with the JSON argument as the body; a listing's page is held to
    // what its listing has left under the listing cap.
    void sendRPC(const std::string& route, const nlohmann::ordered_json& argument,
                 AnswerCompletion completion, std::shared_ptr<ListingCount> listing = nullptr);
    void sendForMetadata(const std::string& route, const nlohmann::ordered_json& argument,
                         MetadataCompletion completion);
    // A content route's request, or the reason none can be made.
    std::optional<URLRequest> contentRequest(const std::string& route,
                                             const nlohmann::ordered_json& argument) const;
    // A content route that sends the body; its progress counts after bytesBefore.
    void sendContent(const std::string& route, const nlohmann::ordered_json& argument, HTTPBody body,
                     const std::shared_ptr<NSProgress>& progress, std::int64_t bytesBefore,
                     AnswerCompletion completion);
    // Sends the session's next request: start, append_v2 or, for the last chunk, finish.
    void continueUploadSession(const std::shared_ptr<UploadSession>& session);

    const DBAppConfiguration configuration_;
    const std::shared_ptr<URLSessionTransferProgress> progress_;
    const std::shared_ptr<URLSession> session_;
    const std::shared_ptr<Renewal> renewal_;
    const Exchange exchange_;
};
