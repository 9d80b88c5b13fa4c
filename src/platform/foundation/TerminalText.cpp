#include "platform/foundation/TerminalText.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the valid UTF-8 sequence at text[index] (2 to 4 bytes), or 0.
std::size_t multibyteLength(std::string_view text, std::size_t index) {
    const auto byte = [&](std::size_t offset) { return static_cast<std::uint8_t>(text[index + offset]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (index + length > text.size()) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t offset = 2; offset < length; ++offset) {
        if (byte(offset) < 0x80 || byte(offset) > 0xBF) return 0;
    }
    return length;
}

void appendHex(std::string& out, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

} // namespace

std::string escapeControlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size();) {
        const auto byte = static_cast<std::uint8_t>(text[index]);
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(static_cast<char>(byte));
            ++index;
            continue;
        }
        if (byte >= 0x80) {
            const std::size_t length = multibyteLength(text, index);
            const auto second = length > 0 ? static_cast<std::uint8_t>(text[index + 1]) : 0;
            if (length == 0) {
                appendHex(out, "\\x%02x", byte);
                ++index;
            } else if (byte == 0xC2 && second < 0xA0) {
                appendHex(out, "\\u%04x", second); // a C1 control, U+0080 to U+009F
                index += length;
            } else {
                out.append(text.substr(index, length));
                index += length;
            }
            continue;
        }
        switch (byte) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case 0x1B:
            out += "\\e";
            break;
        default:
            appendHex(out, "\\x%02x", byte);
            break;
        }
        ++index;
    }
    return out;
}
