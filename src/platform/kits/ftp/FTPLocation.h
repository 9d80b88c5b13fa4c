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

// The location with every byte that may not stand in a URL written as a percent escape of its UTF-8
// byte: blanks, letters outside ASCII, "#", "?" and every "%". The text is plain, never already escaped:
// a folder named "up%41dir" stays that folder. "/", ":" and "@" stay, and so do the brackets of an IPv6
// host. Nothing for a text holding CR, LF or NUL, which would end an FTP command.
std::optional<std::string> percentEscapedLocation(std::string_view location);

// One name (a file or folder name, not a path) as a URL path segment: everything but letters, digits
// and "-._~!$&'()*+,;=:@" is escaped, "/" and "%" included. Nothing for a name holding CR, LF or NUL.
std::optional<std::string> percentEscapedName(std::string_view name);

// True when the text holds CR, LF or NUL.
bool holdsLineBreakOrNul(std::string_view text);
