#include "cloud/sugarsync/SugarSyncFieldReading.h"

#include "cloud/sugarsync/SugarSyncServerURL.h"

#include <algorithm>
#include <charconv>
#include <limits>

std::optional<std::string> textField(const SSXMLFoldedDictionary& folded, const std::string& element) {
    return folded.text(element);
}

std::optional<URL> urlField(const SSXMLFoldedDictionary& folded, const std::string& element) {
    const auto text = folded.text(element);
    return text ? serverURLFromText(*text) : std::nullopt;
}

std::int64_t int64Field(const SSXMLFoldedDictionary& folded, const std::string& element) {
    const auto text = folded.text(element);
    return text ? int64FromDecimalText(*text) : 0;
}

std::int32_t int32Field(const SSXMLFoldedDictionary& folded, const std::string& element) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(int64Field(folded, element), lowest, highest));
}

bool booleanField(const SSXMLFoldedDictionary& folded, const std::string& element) {
    return folded.text(element) == "true";
}

bool booleanAttribute(const SSXMLFoldedDictionary& folded, const std::string& element,
                      const std::string& attribute) {
    return folded.attribute(element, attribute) == "true";
}

std::int64_t int64FromDecimalText(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    const auto isDigits = [](std::string_view digits) {
        return std::all_of(digits.begin(), digits.end(),
                           [](char digit) { return digit >= '0' && digit <= '9'; });
    };
    if (whole.empty() || !isDigits(whole) || !isDigits(fraction)) return 0;

    std::uint64_t magnitude = 0;
    const auto result = std::from_chars(whole.data(), whole.data() + whole.size(), magnitude);
    constexpr std::uint64_t highest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (result.ec == std::errc::result_out_of_range) magnitude = std::numeric_limits<std::uint64_t>::max();
    if (negative)
        return magnitude > highest ? std::numeric_limits<std::int64_t>::min()
                                   : -static_cast<std::int64_t>(magnitude);
    return magnitude > highest ? std::numeric_limits<std::int64_t>::max()
                               : static_cast<std::int64_t>(magnitude);
}
