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

// The path with the root's own path cut off its front, only where a segment ends: with root "/dav",
// "/dav/a" gives "/a" and "/dav" gives "/", while "/davx/a" and "a" stay as they are. Both are decoded;
// a trailing "/" of the root does not count.
std::string webDAVPathWithinRoot(std::string_view path, std::string_view rootPath);

// The path without trailing "/" ("/" stays "/"), so a folder compares equal with or without one.
std::string webDAVPathWithoutTrailingSlash(std::string_view path);
