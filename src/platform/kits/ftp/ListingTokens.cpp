#include "platform/kits/ftp/ListingTokens.h"

#include <array>
#include <chrono>
#include <limits>

namespace {

bool isBlank(char character) {
    return character == ' ' || character == '\t';
}

char lowercase(char character) {
    return (character >= 'A' && character <= 'Z') ? static_cast<char>(character - 'A' + 'a') : character;
}

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil-days algorithm).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day) {
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

} // namespace

std::vector<ListingToken> leadingListingTokens(std::string_view line, std::size_t maximumCount) {
    std::vector<ListingToken> tokens;
    std::size_t index = 0;
    while (tokens.size() < maximumCount) {
        while (index < line.size() && isBlank(line[index]))
            ++index;
        if (index == line.size()) break;
        const std::size_t start = index;
        while (index < line.size() && !isBlank(line[index]))
            ++index;
        tokens.push_back({line.substr(start, index - start), index});
    }
    return tokens;
}

bool equalsIgnoringCase(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) return false;
    for (std::size_t index = 0; index < left.size(); ++index)
        if (lowercase(left[index]) != lowercase(right[index])) return false;
    return true;
}

std::optional<std::uint64_t> decimalNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char character : text) {
        if (character < '0' || character > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(character - '0');
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<TimeOfDay> hoursAndMinutes(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 2 || text.size() - colon != 3)
        return std::nullopt;
    const auto hour = decimalNumber(text.substr(0, colon));
    const auto minute = decimalNumber(text.substr(colon + 1));
    if (!hour || !minute || *hour > 23 || *minute > 59) return std::nullopt;
    return TimeOfDay{static_cast<int>(*hour), static_cast<int>(*minute)};
}

std::optional<int> monthNumber(std::string_view text) {
    static constexpr std::array<std::string_view, 12> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
    for (std::size_t month = 0; month < names.size(); ++month)
        if (equalsIgnoringCase(text, names[month])) return static_cast<int>(month) + 1;
    return std::nullopt;
}

std::optional<Date> utcDate(int year, int month, int day, int hour, int minute) {
    if (year < 1678 || year > 2261) return std::nullopt;
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60;
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(seconds)));
}

int utcYear(Date date) {
    const auto days = std::chrono::floor<std::chrono::days>(date);
    return static_cast<int>(std::chrono::year_month_day(days).year());
}
