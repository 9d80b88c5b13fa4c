#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"

#include <string>
#include <string_view>

// The root address of a WebDAV account ("https://host:8443/dav/") taken apart, and the addresses of the
// paths beneath it. Value type; any thread.
class WebDAVServerAddress {
  public:
    // Refuses (URLErrorCode::badURL or unsupportedURL) an address that is not http or https, has no host,
    // carries a user name or password, a query or a fragment, or whose path does not decode.
    static Result<WebDAVServerAddress> addressWithRootURL(const URL& rootURL);

    // "https://host:8443": the scheme in lower case, the host and port as given.
    const std::string& origin() const { return origin_; }
    // The root's own path, decoded, without trailing "/": "/dav", or "" for the server's root.
    const std::string& rootPath() const { return rootPath_; }

    // A decoded path as the server knows it: the root's path followed by the path within the root (see
    // webDAVPathWithinRoot), so "/a" and "/dav/a" both give "/dav/a" for the root "/dav".
    std::string serverPath(std::string_view path) const;
    // The address of that path, escaped segment by segment (see webDAVEscapedPath); URLErrorCode::badURL
    // for a path holding a "." or ".." segment.
    Result<URL> requestURL(std::string_view path) const;
    // Whether an address is on this server: same scheme, host (in any case) and port (80 and 443 when
    // none is written).
    bool isSameOrigin(const URL& url) const;

  private:
    WebDAVServerAddress() = default;
    std::string origin_;
    std::string scheme_;
    std::string host_;
    int port_ = 0;
    std::string rootPath_;
};
