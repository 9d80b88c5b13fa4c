#pragma once

#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/kits/webdav/WebDAVPath.h"

#include <optional>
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

    // Two kinds of decoded path, never guessed from their text: a path within the root (what requests and
    // screens use: "/", "/Recordings/a.mp3"), and a server path (the root's path in front: what a
    // listing's href names).
    //
    // The server path of a path within the root: the root's path followed by it, as it stands, so "/a"
    // gives "/dav/a" and "/dav" gives "/dav/dav" for the root "/dav".
    WebDAVPath serverPath(const WebDAVPath& pathWithinRoot) const;
    // The path within the root of a server path (webDAVServerPathWithinRoot): "/dav/dav" gives "/dav";
    // none for a server path outside the root.
    std::optional<WebDAVPath> pathWithinRoot(const WebDAVPath& serverPath) const;
    // The address of a path within the root, escaped segment by segment (see webDAVEscapedPath);
    // URLErrorCode::badURL for a path holding a "." or ".." segment.
    Result<URL> requestURL(const WebDAVPath& pathWithinRoot) const;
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
    WebDAVPath rootSegments_;
};
