#pragma once

#include "support/http/LocalHTTPServer.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A fake of the Microsoft identity platform and of Microsoft Graph's OneDrive API on 127.0.0.1, written from
// their public references, in three servers as the real service has three hosts:
// - the sign-in host: "/common/oauth2/v2.0/authorize" checks the application id, the redirect address, the
//   code challenge (S256) and the scopes, then consents at once (302 to the redirect address with a code and
//   the state) or refuses ("error=access_denied"); "/common/oauth2/v2.0/token" takes the authorization-code
//   grant (the verifier must hash to the challenge) and the refresh-token grant, and answers tokens or
//   {"error": "invalid_grant", ...};
// - the Graph host ("/v1.0/me/drive/..."): children in pages linked by "@odata.nextLink", folder creation
//   with conflict behaviour, PATCH (name, parentReference path or id), DELETE with If-Match, content PUT by
//   id or by "{parent}:/{name}:" (at most the simple upload limit, 250 MB as the service's, else 413),
//   createUploadSession (by id or by "{parent}:/{name}:", If-Match, conflict behaviour) whose upload address
//   takes the byte ranges in order with Content-Range, each at most 60 MiB and, but for the last, a multiple
//   of 320 KiB (202 with the next expected range; 201 or 200 with the item after the last byte; 416 for a
//   range that does not start where the received bytes end; 401 for a request that carries Authorization),
//   content GET answered 302 to the download host, copy (202 with Location), createLink; every other request
//   needs a valid bearer token, else 401; errors are Graph's {"error": {"code", "message"}} objects;
// - the download host, which serves content without any Authorization.
//
// Protocol: make it, start(), point the application at settings(), talk, read the servers' requests() and
// the drive; the destructor stops it. The drive and the knobs may be used from any thread at any time.
class FakeMicrosoftGraph {
  public:
    struct Application {
        std::string id = "00000000000A11CE";
        std::string redirectURI = "quorvane://onedrive-auth";
    };
    // One entry of the drive. The root's id is "root".
    struct Entry {
        std::string id;
        std::string name;
        std::string parentID;
        bool isFolder = false;
        std::string content;
        std::string eTag;
        std::string cTag;
    };
    enum class AuthorizationAnswer { consent, denial };

    FakeMicrosoftGraph();
    explicit FakeMicrosoftGraph(Application application);
    ~FakeMicrosoftGraph();
    FakeMicrosoftGraph(const FakeMicrosoftGraph&) = delete;
    FakeMicrosoftGraph& operator=(const FakeMicrosoftGraph&) = delete;

    void start();

    const Application& application() const { return application_; }
    LocalHTTPServer& signInServer() { return *signIn_; }
    LocalHTTPServer& graphServer() { return *graph_; }
    LocalHTTPServer& downloadServer() { return *download_; }
    // "http://127.0.0.1:PORT/common/oauth2/v2.0" and "http://127.0.0.1:PORT/v1.0".
    std::string loginBaseURL() const;
    std::string graphBaseURL() const;

    // The service configuration that points the application here (ONEDRIVE_APPLICATION_ID,
    // ONEDRIVE_REDIRECT_URI, MICROSOFT_LOGIN_BASE_URL, MICROSOFT_GRAPH_BASE_URL), in order.
    std::vector<std::pair<std::string, std::string>> settings() const;

    // -- the drive --
    // Adds an entry below the parent and returns its id.
    std::string addFolder(const std::string& parentID, const std::string& name);
    std::string addFile(const std::string& parentID, const std::string& name, const std::string& content);
    std::optional<Entry> entry(const std::string& id) const;
    // The entry of that name below the parent.
    std::optional<Entry> childNamed(const std::string& parentID, const std::string& name) const;
    std::vector<Entry> children(const std::string& parentID) const;
    // Removes an entry behind the application's back (deleted elsewhere).
    void removeEntry(const std::string& id);

    // -- tokens --
    // Grants tokens as a finished sign-in would, without the sign-in pages.
    std::pair<std::string, std::string> grantTokens();
    // Every access token given so far stops being accepted (401).
    void expireAccessTokens();
    // Every refresh token given so far is refused ("invalid_grant").
    void revokeRefreshTokens();
    // Tokens given so far, for leak checks.
    std::vector<std::string> tokensGiven() const;

    // -- knobs --
    void setAuthorizationAnswer(AuthorizationAnswer answer);
    // Children per page (200 by default).
    void setPageSize(std::size_t size);
    // The next count content uploads (PUT) are answered with this status and a Graph error.
    void failNextUploads(int count, int status);
    // The longest content a simple upload may carry (250 MB by default, as the service).
    void setSimpleUploadLimit(std::size_t bytes);

    // A Graph host alone that takes content uploads (in sessions, and simple ones of any length, so that a
    // peer may send a whole file in one request) to that bearer token, counting their bytes without keeping
    // them (benchmarks: the host runs in a process of its own).
    static std::unique_ptr<LocalHTTPServer> makeUploadServer(const std::string& accessToken);

    struct State;

  private:
    const Application application_;
    std::shared_ptr<State> state_;
    std::unique_ptr<LocalHTTPServer> signIn_;
    std::unique_ptr<LocalHTTPServer> graph_;
    std::unique_ptr<LocalHTTPServer> download_;
};
