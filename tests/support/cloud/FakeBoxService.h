#pragma once

#include "support/cloud/FakeBoxStore.h"
#include "support/http/LocalHTTPServer.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A fake of the Box service on 127.0.0.1, written from Box's public API reference, in four servers as Box
// has four hosts: the account host (the authorization page, which consents at once and redirects to the
// callback with a code and the state), the API host (both token grants, revoke, folder listings, folder
// creation and deletion, file information with the embed link, rename, file deletion, and a file's content,
// answered 302 to the download host), the upload host (multipart upload, checked strictly, bytes kept) and
// the download host. The API host also answers the signed-in user (users/me), folder and web-link
// information and PNG thumbnails of image files; an upload that carries a "Content-MD5" header (the SHA-1 of
// the file's bytes, as the service names it) is refused when the bytes do not match it. Every API request
// needs a valid bearer token (else 401); errors are the service's JSON error objects. Knobs make it
// misbehave.
//
// Protocol: make it, start(), point the application at settings(), talk, read the servers' requests()
// and the store; the destructor stops it. Knobs and the store may be used from any thread at any time.
class FakeBoxService {
  public:
    struct Client {
        std::string id = "fake-box-client";
        std::string secret = "fake-box-secret";
        std::string redirectURI = "myboxapp://callback";
    };
    // What JSON answers (API and token answers) look like.
    enum class AnswerFault { none, malformedJSON, wrongTypes };
    // How the authorization page answers.
    enum class AuthorizationAnswer { consent, denial };
    // Whether an upload's bytes are kept, or only counted (for long uploads).
    enum class UploadedContent { kept, countedOnly };
    // Whether the download host announces a file's length.
    enum class DownloadLength { announced, unannounced };

    // What the last accepted upload sent.
    struct Upload {
        std::string attributes;              // the attributes part, as sent
        std::optional<std::string> filename; // the file part's filename parameter, as sent
        std::string contentType;             // the file part's Content-Type
        std::size_t length = 0;
    };

    // The account's user, as users/me answers it.
    struct User {
        std::string id = "17738362";
        std::string name = "Test User";
        std::string login = "test.user@example.com";
    };

    FakeBoxService();
    explicit FakeBoxService(Client client);
    ~FakeBoxService();
    FakeBoxService(const FakeBoxService&) = delete;
    FakeBoxService& operator=(const FakeBoxService&) = delete;

    void start();

    const Client& client() const;
    FakeBoxStore& store();
    LocalHTTPServer& accountServer() { return *account_; }
    LocalHTTPServer& apiServer() { return *api_; }
    LocalHTTPServer& uploadServer() { return *upload_; }
    LocalHTTPServer& downloadServer() { return *download_; }

    // The service configuration that points the application here (BOX_AUTHORIZATION_BASE_URL,
    // BOX_API_BASE_URL, BOX_UPLOAD_BASE_URL, BOX_CLIENT_ID, BOX_CLIENT_SECRET, BOX_REDIRECT_URI), in order.
    std::vector<std::pair<std::string, std::string>> settings() const;

    // -- knobs --
    void setAnswerFault(AnswerFault fault);
    void setAuthorizationAnswer(AuthorizationAnswer answer);
    void setUploadedContent(UploadedContent content);
    void setDownloadLength(DownloadLength length);
    // Every server waits this long before it answers.
    void setResponseDelay(double seconds);
    // The next count API requests get this status and body instead of their answers.
    void answerNextAPIRequestsWith(int count, int status, std::string body = "");

    void setUser(User user);
    // Every listing page answers the first entries at offset 0 and announces 1,000 more than there are, as a
    // broken service could loop.
    void setListingPageLoop(bool loop);

    std::optional<Upload> lastUpload() const;

    // An upload host alone, for a server that runs apart (a benchmark's): it takes accessToken and keeps
    // uploads as content says.
    static std::unique_ptr<LocalHTTPServer> makeUploadServer(const std::string& accessToken,
                                                             UploadedContent content);

    struct State;

  private:
    std::shared_ptr<State> state_;
    std::unique_ptr<LocalHTTPServer> account_;
    std::unique_ptr<LocalHTTPServer> api_;
    std::unique_ptr<LocalHTTPServer> upload_;
    std::unique_ptr<LocalHTTPServer> download_;
};
