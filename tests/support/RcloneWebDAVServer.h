#pragma once

#include "support/ServerProcess.h"
#include "support/TemporaryFolder.h"

#include <memory>
#include <optional>
#include <string>

struct RcloneWebDAVLogin {
    std::string user;
    std::string password;
};

enum class RcloneWebDAVTransport { http, httpsSelfSigned };

struct RcloneWebDAVServerOptions {
    // Basic authentication with this login (--user/--pass); none: anyone may read and write.
    std::optional<RcloneWebDAVLogin> login;
    // httpsSelfSigned: TLS (--cert/--key) with a certificate made for this server, trusted by nobody unless
    // given the server's certificateFile().
    RcloneWebDAVTransport transport = RcloneWebDAVTransport::http;
    // Serves under this path ("/dav") instead of "/".
    std::string basePath;
};

// A real WebDAV server (`rclone serve webdav`) on 127.0.0.1 at a port the system picks, serving a fresh
// temporary folder for as long as the object lives. Files put into root() are on the server at once (the
// server keeps no listing cache).
class RcloneWebDAVServer {
  public:
    explicit RcloneWebDAVServer(RcloneWebDAVServerOptions options = {});
    // Moving at most bandwidthLimit bytes a second (--bwlimit: "100k").
    RcloneWebDAVServer(RcloneWebDAVServerOptions options, const std::string& bandwidthLimit);
    RcloneWebDAVServer(const RcloneWebDAVServer&) = delete;
    RcloneWebDAVServer& operator=(const RcloneWebDAVServer&) = delete;

    // The served folder on disk.
    const std::string& root() const { return root_.path(); }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT/" (https for TLS) followed by the base path and "/".
    std::string rootURL() const;
    // httpsSelfSigned: a PEM file of the server's certificate, for a client that chooses to trust it.
    std::string certificateFile() const { return control_.file("certificate.pem"); }

    void stop() { process_->stop(); }

  private:
    RcloneWebDAVServerOptions options_;
    TemporaryFolder root_;
    TemporaryFolder control_;
    std::unique_ptr<ServerProcess> process_;
    int port_ = 0;
};
