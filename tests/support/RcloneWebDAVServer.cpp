#include "support/RcloneWebDAVServer.h"

#include "support/http/SelfSignedCertificate.h"

#include <cstdio>
#include <cstdlib>
#include <openssl/pem.h>
#include <vector>

namespace {

void writeKey(EVP_PKEY* key, const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file || PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        std::fprintf(stderr, "RcloneWebDAVServer: cannot write %s\n", path.c_str());
        std::abort();
    }
    std::fclose(file);
}

} // namespace

RcloneWebDAVServer::RcloneWebDAVServer(RcloneWebDAVServerOptions options)
    : RcloneWebDAVServer(std::move(options), "") {}

RcloneWebDAVServer::RcloneWebDAVServer(RcloneWebDAVServerOptions options, const std::string& bandwidthLimit)
    : options_(std::move(options)) {
    std::vector<std::string> arguments = {
        "/usr/bin/rclone", "serve",       "webdav",           "--config", "/dev/null",
        "--addr",          "127.0.0.1:0", "--dir-cache-time", "0s"};
    if (options_.login) {
        arguments.insert(arguments.end(),
                         {"--user", options_.login->user, "--pass", options_.login->password});
    }
    if (options_.transport == RcloneWebDAVTransport::httpsSelfSigned) {
        const SelfSignedCertificate certificate = SelfSignedCertificate::make();
        writeTextFile(certificateFile(), certificate.pem());
        writeKey(certificate.key(), control_.file("key.pem"));
        arguments.insert(arguments.end(), {"--cert", certificateFile(), "--key", control_.file("key.pem")});
    }
    if (!bandwidthLimit.empty()) arguments.insert(arguments.end(), {"--bwlimit", bandwidthLimit});
    if (!options_.basePath.empty()) arguments.insert(arguments.end(), {"--baseurl", options_.basePath});
    arguments.push_back(root());
    process_ = std::make_unique<ServerProcess>(arguments, control_.file("server.log"));
    port_ = std::atoi(
        process_->waitForOutput(TextPattern("Server started on https?://127\\.0\\.0\\.1:([0-9]+)")).c_str());
}

std::string RcloneWebDAVServer::rootURL() const {
    const std::string scheme = options_.transport == RcloneWebDAVTransport::http ? "http" : "https";
    std::string base = options_.basePath;
    if (!base.empty() && base.front() != '/') base.insert(0, "/");
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return scheme + "://127.0.0.1:" + std::to_string(port_) + base + "/";
}
