#pragma once

#include "support/ServerProcess.h"
#include "support/TemporaryFolder.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One request as the recording server answered it.
struct WebDAVRecordedRequest {
    std::string method;
    std::string target;                         // path (and query) as sent, still escaped
    std::map<std::string, std::string> headers; // names in lower case
    std::size_t bodyLength = 0;
    std::string body; // "" when 64 KB or longer
    int inFlight = 0; // requests being answered when it arrived, itself included (answered: answer sent)
    int status = 0;

    // The value of that field (any case), or "".
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// What the server answers to requests of a method and target ("*" for any), instead of its own answer.
struct WebDAVScriptedAnswer {
    std::string method = "*";
    std::string target = "*";
    int status = 200;
    std::map<std::string, std::string> headers;
    std::string body;
    // Sent instead of body when set: the bytes of this file (for long answers).
    std::string bodyFile;
    // Seconds to wait before answering.
    double delay = 0;
    // Held until this many requests have been in flight at once (30 s at most), when above 0.
    int holdUntilInFlight = 0;
    // Held until setAnswers no longer holds it (30 s at most), then answered as the answers then say.
    bool held = false;
    // How it is sent: "whole", "interimWithoutEnd", "cutMidBody", "noLength" (with sentBytes of the body),
    // "withoutEnd" (the body again and again) or "fillerWithoutEnd" (the body, then filler up to sentBytes,
    // the test's bound);
    // see tests/support/webdav_recording_server.py.
    std::string delivery = "whole";
    std::size_t sentBytes = 0;
    // The coding of a body ("" none): "gzip" or "deflate" (Content-Encoding), "x-unheard-of" (named, the
    // body as it is), "transfer-gzip" (Transfer-Encoding: gzip) or "gzip-past-bounds" (the body with 65 MiB
    // of blanks after it, gzip'd); see tests/support/webdav_recording_server.py.
    std::string coding{};
};

// Credentials the server asks for: a request without them gets 401 and the challenge.
struct WebDAVServerLogin {
    enum class Scheme { basic, digest };
    static WebDAVServerLogin basic(std::string user, std::string password) {
        WebDAVServerLogin login;
        login.user = std::move(user);
        login.password = std::move(password);
        return login;
    }
    static WebDAVServerLogin digest(std::string user, std::string password, std::string algorithm = "MD5",
                                    std::string qop = "auth") {
        WebDAVServerLogin login = basic(std::move(user), std::move(password));
        login.scheme = Scheme::digest;
        login.algorithm = std::move(algorithm);
        login.qop = std::move(qop);
        return login;
    }

    Scheme scheme = Scheme::basic;
    std::string user;
    std::string password;
    std::string realm = "recordings";
    // Digest: "MD5", "SHA-256", "SHA-512-256", each also with "-sess"; qop "auth" or "" (none).
    std::string algorithm = "MD5";
    std::string qop = "auth";
    // WWW-Authenticate values sent before the usual challenge, which can be left out.
    std::vector<std::string> extraChallenges;
    bool offerUsualChallenge = true;
};

// A small HTTP server that takes any method (Python's http.server, tests/support/webdav_recording_server.py)
// on 127.0.0.1 at a port the system picks, for as long as the object lives. It records every request and
// answers as the test scripts it; without a script it answers like a tolerant WebDAV server (PROPFIND 207
// with the folder alone, PUT and MKCOL 201, GET 200 "body of TARGET").
//
// Protocol: script it (setAnswers, requireLogin) before the requests it should shape; read requests()
// once the client has reported, since each request is logged just before it is answered.
class WebDAVRecordingServer {
  public:
    WebDAVRecordingServer();

    // "http://127.0.0.1:PORT"
    std::string baseURL() const;
    int port() const { return port_; }
    // A file of the server's control folder, e.g. for a long answer's body.
    std::string file(const std::string& name) const { return control_.file(name); }

    void setAnswers(std::vector<WebDAVScriptedAnswer> answers);
    void requireLogin(std::optional<WebDAVServerLogin> login);

    std::vector<WebDAVRecordedRequest> requests() const;
    void forgetRequests();
    // The bytes a "fillerWithoutEnd" answer sent, once it has ended.
    std::optional<std::uint64_t> endlessBodyBytesSent() const;

  private:
    void writeScript() const;

    TemporaryFolder control_;
    std::unique_ptr<ServerProcess> process_;
    int port_ = 0;
    std::vector<WebDAVScriptedAnswer> answers_;
    std::optional<WebDAVServerLogin> login_;
    std::size_t forgotten_ = 0;
};
