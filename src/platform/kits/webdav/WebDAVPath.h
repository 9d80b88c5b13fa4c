#pragma once

#include <optional>
#include <string>
#include <string_view>

// Paths on a WebDAV server as listings give them and screens join them: decoded texts such as
// "/Recordings/100% #1?.mp3". These helpers are the one place such a path becomes URL text. Pure
// functions: any thread.

// The path with each segment escaped on its own (everything but A-Z a-z 0-9 - . _ ~, so "%", "#", "?",
// blanks and "+" too), with a leading "/", doubled "/" made single and a trailing "/" kept. None when a
// segment is "." or "..", which would name another resource once the address is resolved.
std::optional<std::string> webDAVEscapedPath(std::string_view decodedPath);

// A whole server path (as a listing's href gives it) made a path within the root: the root's own path cut
// off its front once, only where a segment ends. With root "/dav", "/dav/a" gives "/a", "/dav" gives "/"
// and "/dav/dav/b" gives "/dav/b"; "/davx/a", "/a" and "a" are not beneath the root and give none. Both are
// decoded; a trailing "/" of the root does not count. A path the screens build is within the root already
// and never comes here.
std::optional<std::string> webDAVServerPathWithinRoot(std::string_view serverPath, std::string_view rootPath);

// The path without trailing "/" ("/" stays "/"), so a folder compares equal with or without one.
std::string webDAVPathWithoutTrailingSlash(std::string_view path);
