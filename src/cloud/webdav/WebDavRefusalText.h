#pragma once

#include <string>

// The message of the "Login error" alert for a request the server refused with that code: 403 and 500
// have their own texts, anything else gets the given text.
inline std::string webDavRefusalText(int code, const std::string& otherwise) {
    if (code == 403) return "Forbidden Request";
    if (code == 500) return "Unexpected condition, Internal Server Error";
    return otherwise;
}
