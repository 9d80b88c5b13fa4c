/*
 * Holds a WebDAV path as decoded segments plus two flags, one for a leading "/" and one for a
 * trailing "/". Paths are built from text or from escaped hrefs and extended segment by segment.
 * text() joins them for display, and webDAVEscapedPath joins them for requests.
 * webDAVServerPathWithinRoot strips a root's segments from a server path, and webDAVShownName
 * makes a segment's bytes displayable.
 */
#include "platform/kits/webdav/WebDAVPath.h"

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/UTF8.h"

#include <algorithm>
#include <ostream>

namespace {

// The pieces of text between its "/", empty ones left out.
std::vector<std::string_view> piecesBetweenSlashes(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // With "<=", the piece after the last "/" is still read. std::min turns a missing "/" (npos)
    // into the end of the text. For example "//a//b/" gives "a" and "b", and "/" gives none.
    while (start <= text.size()) {
        const auto slash = std::min(text.find('/', start), text.size());
        if (slash > start) pieces.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
    return pieces;
}

} // namespace

WebDAVPath::WebDAVPath(std::string_view text)
    : absolute_(text.starts_with('/')), endsWithSlash_(text.ends_with('/')) {
    for (const auto piece : piecesBetweenSlashes(text))
        segments_.emplace_back(piece);
}

std::optional<WebDAVPath> WebDAVPath::fromEscaped(std::string_view escapedPath) {
    WebDAVPath path;
    path.absolute_ = escapedPath.starts_with('/');
    path.endsWithSlash_ = escapedPath.ends_with('/');
    // Splitting before decoding keeps an escaped "%2F" inside its segment. One broken escape
    // anywhere rejects the whole path.
    for (const auto piece : piecesBetweenSlashes(escapedPath)) {
        auto segment = percentDecoded(piece);
        if (!segment) return std::nullopt;
        path.segments_.push_back(std::move(*segment));
    }
    return path;
}

WebDAVPath WebDAVPath::appendingSegment(std::string segment) const {
    WebDAVPath path = *this;
    // The result is always absolute and never slash-ending, whatever this path was.
    path.absolute_ = true;
    path.endsWithSlash_ = false;
    path.segments_.push_back(std::move(segment));
    return path;
}

WebDAVPath WebDAVPath::appending(const WebDAVPath& other) const {
    WebDAVPath path = *this;
    path.absolute_ = true;
    path.segments_.insert(path.segments_.end(), other.segments_.begin(), other.segments_.end());
    // Appending "/" (no segments) adds nothing but makes the result end with "/".
    path.endsWithSlash_ = other.endsWithSlash_ || other.segments_.empty();
    return path;
}

WebDAVPath WebDAVPath::replacingLastSegment(std::string segment) const {
    WebDAVPath path = *this;
    // On a path without segments this only appends, so "/" gives "/x".
    if (!path.segments_.empty()) path.segments_.pop_back();
    return path.appendingSegment(std::move(segment));
}

WebDAVPath WebDAVPath::withoutTrailingSlash() const {
    WebDAVPath path = *this;
    path.endsWithSlash_ = false;
    return path;
}

std::string WebDAVPath::lastSegment() const {
    // With no segments this returns "/" for the root and "" for the empty path.
    return segments_.empty() ? text() : segments_.back();
}

std::string WebDAVPath::text() const {
    std::string joined = absolute_ ? "/" : "";
    for (std::size_t index = 0; index < segments_.size(); ++index)
        joined += (index == 0 ? "" : "/") + segments_[index];
    // The root has no segments and gets no second "/". Segments "a" and "b" with both flags give
    // "/a/b/".
    if (endsWithSlash_ && !segments_.empty()) joined += "/";
    return joined;
}

std::ostream& operator<<(std::ostream& stream, const WebDAVPath& path) {
    return stream << path.text();
}

std::optional<std::string> webDAVEscapedPath(const WebDAVPath& decodedPath) {
    std::string escaped;
    for (const auto& segment : decodedPath.segments()) {
        // A "." or ".." segment makes the whole path unusable for a request.
        if (segment == "." || segment == "..") return std::nullopt;
        escaped += "/" + percentEncoded(segment);
    }
    // The empty path escapes to "/". A slash-ending path keeps its "/": "a b" with a trailing
    // slash gives "/a%20b/".
    if (escaped.empty() || decodedPath.endsWithSlash()) escaped += "/";
    return escaped;
}

std::optional<WebDAVPath> webDAVServerPathWithinRoot(const WebDAVPath& serverPath,
                                                     const WebDAVPath& rootPath) {
    const auto& root = rootPath.segments();
    const auto& segments = serverPath.segments();
    // A relative server path, or one whose front segments are not exactly the root's, gives none.
    // Whole segments are compared, so "davx" never matches "dav".
    if (!serverPath.isAbsolute() || segments.size() < root.size() ||
        !std::equal(root.begin(), root.end(), segments.begin()))
        return std::nullopt;
    WebDAVPath within("/");
    for (auto segment = segments.begin() + static_cast<std::ptrdiff_t>(root.size());
         segment != segments.end(); ++segment)
        within = within.appendingSegment(*segment);
    // A path equal to the root gives "/". A slash-ending one keeps its "/": "/dav/a/" under "/dav"
    // gives "/a/".
    return segments.size() == root.size() || serverPath.endsWithSlash() ? within.appending("/") : within;
}

std::string webDAVShownName(std::string_view segment) {
    std::string name;
    std::size_t index = 0;
    while (index < segment.size()) {
        const std::size_t start = index;
        // When a code point reads, the bytes stepped over are copied as they stand. Otherwise the
        // byte is replaced on its own and the scan moves one byte on.
        if (nextUTF8CodePoint(segment, index)) {
            name.append(segment.substr(start, index - start));
        } else {
            name += "\xEF\xBF\xBD";
            ++index;
        }
    }
    return name;
}
