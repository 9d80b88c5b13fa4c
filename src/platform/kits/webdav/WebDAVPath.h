#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A path on a WebDAV server as its decoded segments: "/Recordings/100% #1?.mp3" is "Recordings" and
// "100% #1?.mp3". A segment may hold "/" when a listing's href escaped it ("/sub%2Fx.mp3" is the one
// segment "sub/x.mp3"); a request escapes each segment as one (webDAVEscapedPath), so a path names the
// same resource both ways. Paths the screens join are built segment by segment (appendingSegment). Value
// type; any thread.
class WebDAVPath {
  public:
    // The empty relative path "".
    WebDAVPath() = default;
    // A path written as text, "/" between segments ("/", "/Recordings/a.mp3", "/New folder/"), as users
    // and tests write them; doubled "/" count as one.
    WebDAVPath(std::string_view text);
    WebDAVPath(const std::string& text) : WebDAVPath(std::string_view(text)) {}
    WebDAVPath(const char* text) : WebDAVPath(std::string_view(text)) {}
    // An escaped path as a listing's href gives it, split at its "/" before each segment is decoded; none
    // when an escape is broken.
    static std::optional<WebDAVPath> fromEscaped(std::string_view escapedPath);

    const std::vector<std::string>& segments() const { return segments_; }
    // Begins at the server's root ("/...").
    bool isAbsolute() const { return absolute_; }
    // Written with a trailing "/" (a folder), "/" itself included.
    bool endsWithSlash() const { return endsWithSlash_; }

    // The path with one more segment, taken whole: a "/" in it stays inside the segment.
    WebDAVPath appendingSegment(std::string segment) const;
    // The path with other's segments after its own, ending as other ends (a path without segments
    // ends with "/").
    WebDAVPath appending(const WebDAVPath& other) const;
    // The path of a sibling: the last segment replaced (a path without segments gets one).
    WebDAVPath replacingLastSegment(std::string segment) const;
    // The same path without its trailing "/", so a folder compares equal with or without one.
    WebDAVPath withoutTrailingSlash() const;
    // The last segment as it stands; the text of a path without segments ("/" or "").
    std::string lastSegment() const;
    // The segments joined with "/": for people and console lines only, where a segment holding "/"
    // reads as two.
    std::string text() const;

    bool operator==(const WebDAVPath&) const = default;

  private:
    std::vector<std::string> segments_;
    bool absolute_ = false;
    bool endsWithSlash_ = false;
};

std::ostream& operator<<(std::ostream& stream, const WebDAVPath& path);

// The path escaped segment by segment (everything but A-Z a-z 0-9 - . _ ~, so "%", "#", "?", blanks, "+"
// and a "/" inside a segment too), with a leading "/" and a trailing "/" kept. None when a segment is "."
// or "..", which would name another resource once the address is resolved.
std::optional<std::string> webDAVEscapedPath(const WebDAVPath& decodedPath);

// A whole server path (as a listing's href gives it) made a path within the root: the root's own segments
// cut off its front once. With root "/dav", "/dav/a" gives "/a", "/dav" gives "/" and "/dav/dav/b" gives
// "/dav/b"; "/davx/a", "/a" and "a" are not beneath the root and give none. A path the screens build is
// within the root already and never comes here.
std::optional<WebDAVPath> webDAVServerPathWithinRoot(const WebDAVPath& serverPath,
                                                     const WebDAVPath& rootPath);

// The text a segment shows as: its UTF-8 as it stands, each byte of it that is not UTF-8 as U+FFFD. Requests
// keep the segment's bytes.
std::string webDAVShownName(std::string_view segment);
