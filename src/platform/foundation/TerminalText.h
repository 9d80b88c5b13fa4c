#pragma once

#include <string>
#include <string_view>

// Text as it may be written to a terminal: control characters (C0, DEL and the C1 range) and bytes that
// are not UTF-8 are written as escapes (\n, \r, \t, \e, \xHH, \u0085), so a file name, a server's answer
// or a message can neither move the cursor, set the terminal's title or clear it, nor pass for two lines.
// Everything else, UTF-8 text included, is kept as it is.
std::string escapeControlCharacters(std::string_view text);
