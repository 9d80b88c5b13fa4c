#pragma once

#include "support/http/LocalHTTPServer.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fake of Dropbox's OAuth 2 pages and API version 2 on 127.0.0.1, written from the public HTTP reference,
// in three servers as the real service has three hosts:
// - the web site: "/oauth2/authorize" checks the application key, the redirect address, the S256 code
//   challenge, "token_access_type=offline" and the state, then consents at once (302 to the redirect address
//   with a code and the state) or refuses ("error=access_denied");
// - the API host: "/oauth2/token" (authorization-code grant with the verifier, refresh-token grant),
//   "/2/auth/token/revoke" and the RPC routes "/2/files/list_folder", "create_folder_v2", "move_v2",
//   "delete_v2" with JSON bodies;
// - the content host: "/2/files/upload", the upload session routes ("/2/files/upload_session/start",
//   "append_v2", "finish") and "/2/files/download", with their argument as JSON in the Dropbox-API-Arg
//   header (ASCII only, as the service reads it) and the download's metadata in Dropbox-API-Result. A
//   request whose body is longer than the request limit (150 MB, as the service's) is refused with
//   payload_too_large; a session request whose offset is not the bytes the session holds is refused with
//   incorrect_offset and the correct offset, and one to a closed or unknown session with closed or
//   not_found.
// Every /2/ route needs a valid bearer token, else 401 with {"error_summary", "error": {".tag"}}; route
// errors are 409 with the route's error union; malformed input is 400 with a plain-text body. Paths compare
// without case, as the service's do.
//
// Protocol: make it, start(), point the application at settings(), talk, read the servers' requests() and
// the files; the destructor stops it. Files and knobs may be used from any thread at any time.
class FakeDropbox {
  public:
    struct Application {
        std::string key = "q7wd3kfa5hxvt1b";
        std::string redirectURI = "db-q7wd3kfa5hxvt1b://1/connect";
    };
    struct Entry {
        std::string pathDisplay; // "/Sub/a.mp3"
        bool isFolder = false;
        std::string content;

        bool operator==(const Entry&) const = default;
    };
    enum class AuthorizationAnswer { consent, denial };
    // How list_folder answers from now on: as the service does, or with a body that is not JSON, or with
    // members of the wrong types.
    enum class ListingFault { none, malformedJSON, wrongTypes };

    FakeDropbox();
    ~FakeDropbox();
    FakeDropbox(const FakeDropbox&) = delete;
    FakeDropbox& operator=(const FakeDropbox&) = delete;

    void start();

    const Application& application() const { return application_; }
    LocalHTTPServer& webServer() { return *web_; }
    LocalHTTPServer& apiServer() { return *api_; }
    LocalHTTPServer& contentServer() { return *content_; }

    // The service configuration that points the application here (DROPBOX_APP_KEY, DROPBOX_REDIRECT_URI and
    // the three DROPBOX_..._BASE_URL), in order.
    std::vector<std::pair<std::string, std::string>> settings() const;

    // -- files --
    // Adds a folder or a file (its parent folders too); the path as it is to be shown ("/Sub/a.mp3").
    void addFolder(const std::string& path);
    void addFile(const std::string& path, const std::string& content);
    std::optional<Entry> entry(const std::string& path) const;
    // Removes an entry (and what is below it) behind the application's back.
    void removeFile(const std::string& path);
    // Entries directly below the folder ("" is the root), in the order they were made.
    std::vector<Entry> children(const std::string& folder) const;
    // The raw entries list_folder answers with in place of the folder's, for hostile names; none ends it.
    void setListingEntries(std::optional<std::string> entriesJSON);
    void setListingFault(ListingFault fault);

    // -- tokens --
    // Grants tokens as a finished authorization would, without the pages: {access, refresh}.
    std::pair<std::string, std::string> grantTokens();
    // Every access token given so far is answered 401 expired_access_token from now on.
    void expireAccessTokens();
    // Every refresh token given so far is refused ("invalid_grant").
    void revokeRefreshTokens();
    // Tokens given so far, for leak checks.
    std::vector<std::string> tokensGiven() const;
    std::size_t revokeCount() const;

    // -- knobs --
    void setAuthorizationAnswer(AuthorizationAnswer answer);
    // Each upload is held this long before it is answered (to see overlaps); 0 by default.
    void setUploadHold(double seconds);
    // The most uploads that were in progress at one time.
    int mostUploadsAtOnce() const;
    // The longest body one upload request may carry (150 MB by default, as the service).
    void setUploadRequestLimit(std::size_t bytes);

    // A content host alone that takes uploads (in sessions, and single ones of any length, so that a peer may
    // send a whole file in one request) to that bearer token, counting their bytes without keeping them
    // (benchmarks: the host runs in a process of its own).
    static std::unique_ptr<LocalHTTPServer> makeUploadServer(const std::string& accessToken);

    struct State;

  private:
    const Application application_;
    std::shared_ptr<State> state_;
    std::unique_ptr<LocalHTTPServer> web_;
    std::unique_ptr<LocalHTTPServer> api_;
    std::unique_ptr<LocalHTTPServer> content_;
};
