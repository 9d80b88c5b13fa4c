#include "platform/kits/ftp/ListingTokens.h"

#include "platform/foundation/UTF8.h"

#include <algorithm>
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

std::optional<TimeOfDay> timeWithSeconds(std::string_view text) {
    if (text.size() > 5 && text[5] == ':') {
        const std::string_view seconds = text.substr(6, 2);
        const std::string_view fraction = text.substr(std::min<std::size_t>(text.size(), 8));
        const auto secondsValue = decimalNumber(seconds);
        if (seconds.size() != 2 || !secondsValue || *secondsValue > 60) return std::nullopt;
        if (!fraction.empty() && (fraction[0] != '.' || !decimalNumber(fraction.substr(1))))
            return std::nullopt;
        text = text.substr(0, 5);
    }
    return hoursAndMinutes(text);
}

std::optional<int> monthNumber(std::string_view text) {
    static constexpr std::array<std::string_view, 12> names = {"jan", "feb", "mar", "apr", "may", "jun",
                                                               "jul", "aug", "sep", "oct", "nov", "dec"};
    for (std::size_t month = 0; month < names.size(); ++month)
        if (equalsIgnoringCase(text, names[month])) return static_cast<int>(month) + 1;
    return std::nullopt;
}

namespace {

// Month words as servers in these languages list them, lower case, in UTF-8, by month: English, German,
// French, Spanish, Italian, Portuguese, Dutch.
constexpr std::array<std::string_view, 12> monthWords = {
    "jan january januar jän jänner janv janvier ene enero gen gennaio janeiro januari",
    "feb february februar fév févr février febrero febbraio fev fevereiro februari",
    "mar march mär märz mars marzo março mrt maart",
    "apr april avr avril abr abril aprile",
    "may mai mayo mag maggio maio mei",
    "jun june juni juin junio giu giugno junho",
    "jul july juli juil juillet julio lug luglio julho",
    "aug august août aout ago agosto augustus",
    "sep sept september septembre septiembre set settembre setembro",
    "oct october okt oktober octobre octubre ott ottobre out outubro",
    "nov november novembre noviembre novembro",
    "dec december dez dezember déc décembre dic diciembre dicembre dezembro",
};

// The word in lower case UTF-8: ASCII and the Latin-1 letters, whether the word came in UTF-8 or in
// Latin-1 (one byte a letter).
std::string foldedMonthWord(std::string_view text) {
    std::string folded;
    const bool utf8 = isValidUTF8(text);
    for (std::size_t index = 0; index < text.size(); ++index) {
        const auto byte = static_cast<unsigned char>(text[index]);
        if (byte < 0x80) {
            folded.push_back(lowercase(static_cast<char>(byte)));
            continue;
        }
        unsigned char latin1 = 0;
        if (!utf8) {
            latin1 = byte;
        } else if ((byte == 0xC3) && index + 1 < text.size()) {
            latin1 = static_cast<unsigned char>(static_cast<unsigned char>(text[++index]) + 0x40);
        } else {
            folded.push_back(static_cast<char>(byte));
            continue;
        }
        // Latin-1 capitals (but the multiplication sign) have their small letter 0x20 above.
        if (latin1 >= 0xC0 && latin1 <= 0xDE && latin1 != 0xD7)
            latin1 = static_cast<unsigned char>(latin1 + 0x20);
        folded.push_back(static_cast<char>(latin1 < 0xC0 ? 0xC2 : 0xC3));
        folded.push_back(static_cast<char>(0x80 | (latin1 & 0x3F)));
    }
    return folded;
}

} // namespace

std::optional<int> listingMonth(std::string_view text) {
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // "12月": the month's number and a sign.
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits > 0) {
        const auto number = decimalNumber(text.substr(0, digits));
        const bool signFollows =
            digits < text.size() && std::all_of(text.begin() + digits, text.end(),
                                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        if (digits > 2 || !signFollows || *number < 1 || *number > 12) return std::nullopt;
        return static_cast<int>(*number);
    }
    static const auto months = [] {
        std::vector<std::pair<std::string_view, int>> words;
        for (std::size_t month = 0; month < monthWords.size(); ++month)
            for (const auto& word : leadingListingTokens(monthWords[month], 16))
                words.emplace_back(word.text, static_cast<int>(month) + 1);
        return words;
    }();
    const std::string folded = foldedMonthWord(text);
    for (const auto& [word, month] : months)
        if (folded == word) return month;
    return std::nullopt;
}

bool mayBeMonthWord(std::string_view text) {
    return !text.empty() &&
           std::none_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<CalendarDay> isoCalendarDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = decimalNumber(text.substr(0, 4));
    const auto month = decimalNumber(text.substr(5, 2));
    const auto day = decimalNumber(text.substr(8, 2));
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return CalendarDay{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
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
