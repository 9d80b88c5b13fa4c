#include "platform/kits/ftp/FTPLocation.h"

#include <cstdint>

namespace {

bool isUnreserved(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '-' || character == '.' ||
           character == '_' || character == '~';
}

bool isSubDelimiter(char character) {
    return std::string_view("!$&'()*+,;=").find(character) != std::string_view::npos;
}

void appendEscape(std::string& out, char character) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const auto byte = static_cast<std::uint8_t>(character);
    out.push_back('%');
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0x0F]);
}

} // namespace

bool holdsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string collapsingDoubledSlashes(std::string_view location) {
    std::string collapsed;
    std::size_t index = 0;
    if (const auto separator = location.find("://"); separator != std::string_view::npos) {
        index = separator + 3;
        collapsed.append(location.substr(0, index));
    }
    while (index < location.size()) {
        if (location.compare(index, 2, "//") == 0) {
            collapsed.push_back('/');
            index += 2;
        } else {
            collapsed.push_back(location[index++]);
        }
    }
    return collapsed;
}

std::optional<std::string> percentEscapedLocation(std::string_view location) {
    if (holdsLineBreakOrNul(location)) return std::nullopt;
    // The host part ends at the first "/" after any scheme; only there may IPv6 brackets stand.
    const auto separator = location.find("://");
    const std::size_t authorityStart = separator == std::string_view::npos ? 0 : separator + 3;
    const std::size_t pathStart = std::min(location.find('/', authorityStart), location.size());
    std::string escaped;
    escaped.reserve(location.size());
    for (std::size_t index = 0; index < location.size(); ++index) {
        const char character = location[index];
        const bool isBracketOfHost = (character == '[' || character == ']') && index < pathStart;
        if (isUnreserved(character) || isSubDelimiter(character) || character == '/' || character == ':' ||
            character == '@' || isBracketOfHost) {
            escaped.push_back(character);
        } else {
            appendEscape(escaped, character);
        }
    }
    return escaped;
}

std::optional<std::string> percentEscapedName(std::string_view name) {
    if (holdsLineBreakOrNul(name)) return std::nullopt;
    std::string escaped;
    escaped.reserve(name.size());
    for (char character : name) {
        if (isUnreserved(character) || isSubDelimiter(character) || character == ':' || character == '@') {
            escaped.push_back(character);
        } else {
            appendEscape(escaped, character);
        }
    }
    return escaped;
}
