#include "platform/kits/ftp/FTPLocation.h"

#include <algorithm>
#include <cstdint>

namespace {

bool ftpIsUnreserved(char character) {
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

// The one rule for a path segment: what may stay stays, every other byte is escaped. A list of
// characters known to hurt would miss the next one (libcurl reads ";type=X" anywhere in an FTP path).
void appendEscapedSegment(std::string& out, std::string_view segment) {
    for (char character : segment) {
        if (ftpIsUnreserved(character)) {
            out.push_back(character);
        } else {
            appendEscape(out, character);
        }
    }
}

} // namespace

bool holdsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool holdsControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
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
    if (holdsControlByte(location)) return std::nullopt;
    // The host part ends at the first "/" after any scheme; only there may IPv6 brackets stand.
    const auto separator = location.find("://");
    const std::size_t authorityStart = separator == std::string_view::npos ? 0 : separator + 3;
    const std::size_t pathStart = std::min(location.find('/', authorityStart), location.size());
    std::string escaped;
    escaped.reserve(location.size());
    for (std::size_t index = 0; index < pathStart; ++index) {
        const char character = location[index];
        if (ftpIsUnreserved(character) || isSubDelimiter(character) || character == '/' || character == ':' ||
            character == '@' || character == '[' || character == ']') {
            escaped.push_back(character);
        } else {
            appendEscape(escaped, character);
        }
    }
    // The path: its own "/" between segments stay, each segment is escaped as a name is.
    std::size_t segmentStart = pathStart;
    while (segmentStart < location.size()) {
        const std::size_t slash = std::min(location.find('/', segmentStart), location.size());
        appendEscapedSegment(escaped, location.substr(segmentStart, slash - segmentStart));
        if (slash < location.size()) escaped.push_back('/');
        segmentStart = slash + 1;
    }
    return escaped;
}

std::optional<std::string> percentEscapedName(std::string_view name) {
    if (holdsControlByte(name)) return std::nullopt;
    std::string escaped;
    escaped.reserve(name.size());
    appendEscapedSegment(escaped, name);
    return escaped;
}
