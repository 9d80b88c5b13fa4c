/*
 * Colour helpers: a hex parser and two named colours from the asset catalogue, each looked up
 * once.
 */
#include "shared/UIColorExtensions.h"

#include <cctype>
#include <cstdint>

UIColor initWithHex(const std::string& hex) {
    const auto isLetterOrDigit = [](char symbol) {
        return std::isalnum(static_cast<unsigned char>(symbol)) != 0;
    };
    std::size_t first = 0;
    std::size_t last = hex.size();
    // Strips non-alphanumeric bytes from both ends, so "#dadada" parses as "dadada".
    while (first < last && !isLetterOrDigit(hex[first]))
        ++first;
    while (last > first && !isLetterOrDigit(hex[last - 1]))
        --last;
    std::uint64_t value = 0;
    // Reads hex digits up to the first non-hex byte, and only the low 24 bits count, as red, green
    // and blue. "171717" gives 0x171717, or 23/255 in each channel, while an empty or non-hex
    // string gives opaque black.
    for (std::size_t index = first; index < last && std::isxdigit(static_cast<unsigned char>(hex[index]));
         ++index) {
        const char symbol = static_cast<char>(std::tolower(static_cast<unsigned char>(hex[index])));
        value = value * 16 + static_cast<std::uint64_t>(symbol <= '9' ? symbol - '0' : symbol - 'a' + 10);
    }
    return UIColor::colorWithRed(static_cast<double>((value >> 16) & 0xff) / 255,
                                 static_cast<double>((value >> 8) & 0xff) / 255,
                                 static_cast<double>(value & 0xff) / 255, 1);
}

std::optional<UIColor> settingIconBG() {
    // Looked up on the first call and the same result returned on every later one.
    static const std::optional<UIColor> color = UIColor::colorNamed("settingIconBG");
    return color;
}

std::optional<UIColor> homeCell() {
    static const std::optional<UIColor> color = UIColor::colorNamed("homeCellBG");
    return color;
}
