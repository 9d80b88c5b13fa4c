#pragma once

#include <optional>
#include <string>
#include <string_view>

// Location texts of FTP folders and files: a host with an optional port and a path, with or without
// "ftp://", as a user types them or as screens build them by joining names with "/". These helpers make
// URL text of them; they are the one place such texts are escaped.

// Each "//" becomes "/" in one pass from the left without overlap ("///" becomes "//"); a leading
// "scheme://" stays as it is.
std::string collapsingDoubledSlashes(std::string_view location);

// The location with its path escaped segment by segment as `percentEscapedName` escapes a name; the
// path's own "/" stay between the segments. The text is plain, never already escaped: a folder named
// "up%41dir" stays that folder, and one named "x;type=a" is not read as a transfer mode. The host part
// keeps ":" before a port and the brackets of an IPv6 host. Nothing for a text holding a control byte
// (holdsControlByte).
std::optional<std::string> percentEscapedLocation(std::string_view location);

// One name (a file or folder name, not a path) as a URL path segment: letters, digits and "-._~" stay,
// every other byte is escaped as "%XX" of its UTF-8 byte, "/", "%" and ";" included. Nothing for a name
// holding a control byte (holdsControlByte): no FTP request can name it.
std::optional<std::string> percentEscapedName(std::string_view name);

// True when the text holds CR, LF or NUL.
bool holdsLineBreakOrNul(std::string_view text);

// True when the text holds a byte below 0x20 (TAB, CR, LF, NUL, ...): libcurl refuses such a byte in an
// FTP path before any request is sent, and CR or LF would end an FTP command.
bool holdsControlByte(std::string_view text);
