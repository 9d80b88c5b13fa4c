#pragma once

#include "support/http/LocalHTTPServer.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fake of Google's OAuth 2 sign-in and of Drive API v3 on 127.0.0.1, written from their public
// references, in two servers as the real service has separate hosts:
// - the sign-in host: "/o/oauth2/v2/auth" checks the client id, the redirect address, "response_type=code",
//   the code challenge (S256), the state and the scopes, then consents at once (302 to the redirect address
//   with a code, the state and the scopes) or refuses ("error=access_denied"); "/token" takes the
//   authorization-code grant (the verifier must hash to the challenge, the redirect address must match)
//   and the refresh-token grant, answering tokens with "expires_in" and an identity token (a JWT whose
//   claims name "sub", "email" and the client as "aud"), or {"error": "invalid_grant", ...};
// - the Drive host: "/drive/v3/files" lists with the search syntax the application uses ("'ID' in parents",
//   "name = '...'", "mimeType = '...'", "trashed = true|false", joined by "and", literals with "\" escapes)
//   and a field mask ("files(id,name,...)", "nextPageToken"), in pages; creates metadata-only items (POST),
//   renames (PATCH); "/upload/drive/v3/files[/ID]?uploadType=multipart" takes a strict multipart/related
//   body (JSON metadata, then the media, at most 5 MB as the service's guide has it, else 413);
//   "?uploadType=resumable" with JSON metadata (and X-Upload-Content-Length) starts a session whose address
//   (Location) takes the whole content in one PUT, of the announced length; "?alt=media" serves content;
//   DELETE removes. Every request needs
//   a valid bearer token, else 401. Sizes are JSON strings; errors are {"error": {"code", "message",
//   "errors"}} objects.
//
// Protocol: make it, start(), point the application at settings(), talk, read the servers' requests() and
// the drive; the destructor stops it. The drive and the knobs may be used from any thread at any time.
class FakeGoogleDrive {
  public:
    struct Client {
        std::string id = "1234567890-quorvane.apps.googleusercontent.com";
        std::string redirectURI = "com.googleusercontent.apps.1234567890-quorvane:/oauth2redirect";
        std::string email = "listener@example.com";
    };
    // One item of the drive. The root's id is "root".
    struct Entry {
        std::string id;
        std::string name;
        std::string mimeType;
        std::string parentID;
        std::string content;
        bool trashed = false;
    };
    enum class AuthorizationAnswer { consent, denial };
    static constexpr const char* folderMimeType = "application/vnd.google-apps.folder";

    FakeGoogleDrive();
    explicit FakeGoogleDrive(Client client);
    ~FakeGoogleDrive();
    FakeGoogleDrive(const FakeGoogleDrive&) = delete;
    FakeGoogleDrive& operator=(const FakeGoogleDrive&) = delete;

    void start();

    const Client& client() const { return client_; }
    LocalHTTPServer& signInServer() { return *signIn_; }
    LocalHTTPServer& driveServer() { return *drive_; }
    std::string signInBaseURL() const;
    std::string driveBaseURL() const;
    // The service configuration that points the application here (GOOGLE_CLIENT_ID, GOOGLE_REDIRECT_URI,
    // GOOGLE_ACCOUNTS_BASE_URL, GOOGLE_TOKEN_BASE_URL, GOOGLE_DRIVE_API_BASE_URL), in order.
    std::vector<std::pair<std::string, std::string>> settings() const;

    // -- the drive --
    std::string addFolder(const std::string& parentID, const std::string& name);
    std::string addFile(const std::string& parentID, const std::string& name, const std::string& content,
                        const std::string& mimeType = "audio/mpeg");
    void trash(const std::string& id);
    std::optional<Entry> entry(const std::string& id) const;
    // Every entry below the parent with that name, in the order they were made.
    std::vector<Entry> childrenNamed(const std::string& parentID, const std::string& name) const;
    std::vector<Entry> children(const std::string& parentID) const;

    // -- tokens --
    // Grants tokens as a finished sign-in would, without the sign-in pages: access, refresh.
    std::pair<std::string, std::string> grantTokens();
    // Every access token given so far stops being accepted (401).
    void expireAccessTokens();
    // Every refresh token given so far is refused ("invalid_grant").
    void revokeRefreshTokens();
    // "expires_in" of the access tokens given from now on (3599 by default).
    void setAccessTokenLifetime(int seconds);
    std::vector<std::string> tokensGiven() const;

    // -- knobs --
    void setAuthorizationAnswer(AuthorizationAnswer answer);
    // Files per page of a listing (100 by default, as the service).
    void setPageSize(std::size_t size);
    // The next count uploads are answered with this status and an error whose message is the text.
    void failNextUploads(int count, int status, const std::string& message);
    // The longest content a multipart upload may carry (5 MB by default).
    void setMultipartUploadLimit(std::size_t bytes);
    // The uploadType of each upload started ("multipart", "resumable"), in order.
    std::vector<std::string> uploadTypes() const;

    // A Drive host that only serves "/drive/v3/files/ID?alt=media" with bytes generated bytes to that bearer
    // token (benchmarks: the host runs in a process of its own).
    static std::unique_ptr<LocalHTTPServer> makeMediaServer(const std::string& accessToken,
                                                            std::size_t bytes);
    // A Drive host that only takes uploads (multipart of any length, resumable) to that bearer token,
    // counting their bytes without keeping them (benchmarks: the host runs in a process of its own).
    static std::unique_ptr<LocalHTTPServer> makeUploadServer(const std::string& accessToken);

    struct State;

  private:
    const Client client_;
    std::shared_ptr<State> state_;
    std::unique_ptr<LocalHTTPServer> signIn_;
    std::unique_ptr<LocalHTTPServer> drive_;
};
