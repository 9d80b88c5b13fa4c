#include "platform/kits/webdav/WebDAVServerAddress.h"

#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/kits/webdav/WebDAVPath.h"
#include "platform/net/URLError.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

struct AddressParts {
    std::string scheme; // lower case
    std::string authority;
    std::string host;
    int port = 0; // the scheme's own port when none is written
    std::string path;
    bool hasQueryOrFragment = false;
    bool hasUserInformation = false;
};

// Splits "scheme://authority/path?query#fragment"; none when there is no "://" or the port is not a number.
std::optional<AddressParts> partsOf(const std::string& address) {
    const auto separator = address.find("://");
    if (separator == std::string::npos || separator == 0) return std::nullopt;
    AddressParts parts;
    parts.scheme = asciiLowercased(std::string_view(address).substr(0, separator));
    const auto authorityStart = separator + 3;
    const auto authorityEnd = address.find_first_of("/?#", authorityStart);
    parts.authority =
        address.substr(authorityStart,
                       authorityEnd == std::string::npos ? std::string::npos : authorityEnd - authorityStart);
    parts.hasUserInformation = parts.authority.find('@') != std::string::npos;
    std::string_view hostAndPort = parts.authority;
    const auto bracket = hostAndPort.rfind(']');
    const auto colon = hostAndPort.rfind(':');
    parts.port = parts.scheme == "https" ? 443 : 80;
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        const std::string_view digits = hostAndPort.substr(colon + 1);
        if (!digits.empty()) {
            if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(),
                                                  [](unsigned char digit) { return std::isdigit(digit); }))
                return std::nullopt;
            parts.port = std::stoi(std::string(digits));
        }
        hostAndPort = hostAndPort.substr(0, colon);
    }
    parts.host = asciiLowercased(hostAndPort);
    if (authorityEnd != std::string::npos) {
        const auto pathEnd = address.find_first_of("?#", authorityEnd);
        parts.path = address.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos
                                                                               : pathEnd - authorityEnd);
        parts.hasQueryOrFragment = pathEnd != std::string::npos;
    }
    return parts;
}

} // namespace

Result<WebDAVServerAddress> WebDAVServerAddress::addressWithRootURL(const URL& rootURL) {
    const std::string text = rootURL.absoluteString();
    const auto parts = partsOf(text);
    if (!parts || parts->host.empty()) return urlError(URLErrorCode::badURL, "Not a server address: " + text);
    if (parts->scheme != "http" && parts->scheme != "https") {
        return urlError(URLErrorCode::unsupportedURL, "A WebDAV server is reached over http or https");
    }
    if (parts->hasUserInformation) {
        return urlError(URLErrorCode::badURL,
                        "A server address may not carry a user name or password; they are asked for apart");
    }
    if (parts->hasQueryOrFragment) {
        return urlError(URLErrorCode::badURL, "A server address may not hold \"?\" or \"#\"");
    }
    const auto rootPath = WebDAVPath::fromEscaped(parts->path);
    if (!rootPath) return urlError(URLErrorCode::badURL, "The server address holds a broken % escape");

    WebDAVServerAddress address;
    address.scheme_ = parts->scheme;
    address.host_ = parts->host;
    address.port_ = parts->port;
    address.origin_ = parts->scheme + "://" + parts->authority;
    address.rootSegments_ = rootPath->withoutTrailingSlash();
    address.rootPath_ = rootPath->segments().empty() ? "" : address.rootSegments_.text();
    return address;
}

WebDAVPath WebDAVServerAddress::serverPath(const WebDAVPath& pathWithinRoot) const {
    return WebDAVPath("/").appending(rootSegments_).withoutTrailingSlash().appending(pathWithinRoot);
}

std::optional<WebDAVPath> WebDAVServerAddress::pathWithinRoot(const WebDAVPath& serverPath) const {
    return webDAVServerPathWithinRoot(serverPath, rootSegments_);
}

Result<URL> WebDAVServerAddress::requestURL(const WebDAVPath& pathWithinRoot) const {
    const auto escaped = webDAVEscapedPath(serverPath(pathWithinRoot));
    if (!escaped) {
        return urlError(URLErrorCode::badURL, "A server path may not hold \".\" or \"..\" as a name");
    }
    return URL::URLWithString(origin_ + *escaped);
}

bool WebDAVServerAddress::isSameOrigin(const URL& url) const {
    const auto parts = partsOf(url.absoluteString());
    return parts && parts->scheme == scheme_ && parts->host == host_ && parts->port == port_;
}
