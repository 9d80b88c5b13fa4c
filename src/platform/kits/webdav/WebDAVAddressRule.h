#pragma once

#include <cstddef>
#include <string_view>

// The account form's rule for a server address. Accepted: "http://" or "https://" in lower case, then
// one or more characters, each a word character (a letter, mark, decimal digit or connector such as "_",
// in any script, or a zero-width joiner), "-", "_", "|", "." or "/", at least one of them ".", "/" or "|".
// So a port (":"), blanks, "~", "%", "?", "#", a bare host without "." or "/", text that is not UTF-8 and
// text over 64 KB are refused.
//
// Decided in one pass, each character looked at once: the time grows with the length of the text and
// nothing else. Any thread.
struct WebDAVAddressVerdict {
    bool accepted = false;
    // How many characters were looked at (at most the text's length in characters).
    std::size_t steps = 0;
};

WebDAVAddressVerdict checkWebDAVAddress(std::string_view text);

inline bool isAcceptableWebDAVAddress(std::string_view text) {
    return checkWebDAVAddress(text).accepted;
}
