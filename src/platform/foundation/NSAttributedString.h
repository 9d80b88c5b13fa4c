#pragma once

#include <map>
#include <string>

// The attributes of a text by name ("font", "color", ...) with their values written out.
using NSAttributes = std::map<std::string, std::string>;

// A text with the attributes it is shown with.
struct NSAttributedString {
    std::string string;
    NSAttributes attributes;
    bool operator==(const NSAttributedString&) const = default;
};
