#include "platform/foundation/UTF8.h"

#include <cstdint>

std::optional<char32_t> nextUTF8CodePoint(std::string_view bytes, std::size_t& index) {
    const auto byteAt = [&](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
    const std::uint8_t lead = byteAt(index);
    if (lead < 0x80) {
        ++index;
        return lead;
    }
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (index + length > bytes.size()) return std::nullopt;
    for (std::size_t offset = 1; offset < length; ++offset) {
        const std::uint8_t continuation = byteAt(index + offset);
        if ((continuation & 0xC0) != 0x80) return std::nullopt;
        codePoint = (codePoint << 6) | (continuation & 0x3F);
    }
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return std::nullopt;
    index += length;
    return codePoint;
}

bool isValidUTF8(std::string_view bytes) {
    std::size_t index = 0;
    while (index < bytes.size())
        if (!nextUTF8CodePoint(bytes, index)) return false;
    return true;
}
