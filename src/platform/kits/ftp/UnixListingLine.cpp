#include "platform/kits/ftp/UnixListingLine.h"

#include "platform/kits/ftp/ListingTokens.h"

#include <chrono>

namespace {

// Owners and groups may hold blanks: many words may stand before the name.
constexpr std::size_t maximumWordsBeforeName = 32;

std::optional<FTPResourceType> typeFromModeLetter(char letter) {
    switch (letter) {
    case '-':
        return FTPResourceType::file;
    case 'd':
        return FTPResourceType::folder;
    case 'l':
        return FTPResourceType::link;
    case 'p':
        return FTPResourceType::fifo;
    case 'c':
        return FTPResourceType::characterDevice;
    case 'b':
        return FTPResourceType::blockDevice;
    case 's':
        return FTPResourceType::socket;
    default:
        return std::nullopt;
    }
}

// "drwxr-xr-x", possibly followed by an ACL or attribute mark ("+", "@", ".").
bool isMode(std::string_view text) {
    if (text.size() < 10 || !typeFromModeLetter(text[0])) return false;
    for (std::size_t index = 1; index < 10; ++index)
        if (std::string_view("rwxsStTl-").find(text[index]) == std::string_view::npos) return false;
    return true;
}

// NetWare's "d [RWCEAFMS]" or "- [R----F--]": the kind, then the rights in brackets.
bool isNetWareMode(const std::vector<ListingToken>& tokens) {
    return tokens.size() > 2 && (tokens[0].text == "-" || tokens[0].text == "d") &&
           tokens[1].text.size() > 2 && tokens[1].text.front() == '[' && tokens[1].text.back() == ']';
}

std::optional<int> year(std::string_view text) {
    const auto value = decimalNumber(text);
    if (text.size() != 4 || !value || *value < 1900) return std::nullopt;
    return static_cast<int>(*value);
}

// "2", "02", or "2." as some languages write it.
std::optional<int> dayOfMonth(std::string_view text) {
    if (!text.empty() && text.back() == '.') text.remove_suffix(1);
    const auto value = decimalNumber(text);
    if (!value || text.size() > 2 || *value < 1 || *value > 31) return std::nullopt;
    return static_cast<int>(*value);
}

// "+0100" or "-0530": minutes east of UTC.
std::optional<int> zoneOffsetMinutes(std::string_view text) {
    if (text.size() != 5 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
    const auto hours = decimalNumber(text.substr(1, 2));
    const auto minutes = decimalNumber(text.substr(3, 2));
    if (!hours || !minutes || *hours > 14 || *minutes > 59) return std::nullopt;
    const int offset = static_cast<int>(*hours * 60 + *minutes);
    return text[0] == '-' ? -offset : offset;
}

// The date of "Mon DD HH:MM": this year's, or last year's when this year's lies more than a day ahead.
std::optional<Date> recentDate(int month, int day, TimeOfDay time, Date now) {
    const int thisYear = utcYear(now);
    const auto candidate = utcDate(thisYear, month, day, time.hour, time.minute);
    if (candidate && *candidate > now + std::chrono::hours(24))
        return utcDate(thisYear - 1, month, day, time.hour, time.minute);
    return candidate;
}

// The date columns of a line: the date they give (none when they cannot be read as one) and the last of
// their words.
struct DateColumns {
    std::optional<Date> date;
    std::size_t lastWord = 0;
};

// A month word, a day and a time or year, the day first or second ("Jan 02 10:00", "2 déc. 2021").
// Month words of a language not known are taken only when unknownMonths is set, and give no date.
std::optional<DateColumns> monthDayColumns(const std::vector<ListingToken>& tokens, std::size_t at, Date now,
                                           bool unknownMonths) {
    if (at + 2 >= tokens.size()) return std::nullopt;
    const std::string_view timeOrYear = tokens[at + 2].text;
    const auto time = hoursAndMinutes(timeOrYear);
    const auto fullYear = year(timeOrYear);
    if (!time && !fullYear) return std::nullopt;
    for (const bool monthFirst : {true, false}) {
        const std::string_view monthText = tokens[monthFirst ? at : at + 1].text;
        const auto day = dayOfMonth(tokens[monthFirst ? at + 1 : at].text);
        const auto month = listingMonth(monthText);
        if (!day || (!month && !(unknownMonths && mayBeMonthWord(monthText)))) continue;
        DateColumns columns{std::nullopt, at + 2};
        if (month)
            columns.date =
                time ? recentDate(*month, *day, *time, now) : utcDate(*fullYear, *month, *day, 0, 0);
        return columns;
    }
    return std::nullopt;
}

// "2024-01-02 10:00" (long-iso), "2024-01-02 10:00:00.000000000 +0100" (full-iso), "2024-01-02" alone,
// "01-02 10:00" (iso, a recent date).
std::optional<DateColumns> isoColumns(const std::vector<ListingToken>& tokens, std::size_t at, Date now) {
    if (at >= tokens.size()) return std::nullopt;
    const auto time = at + 1 < tokens.size() ? timeWithSeconds(tokens[at + 1].text) : std::nullopt;
    if (const auto day = isoCalendarDay(tokens[at].text)) {
        if (!time) return DateColumns{utcDate(day->year, day->month, day->day, 0, 0), at};
        DateColumns columns{utcDate(day->year, day->month, day->day, time->hour, time->minute), at + 1};
        const auto offset = at + 2 < tokens.size() ? zoneOffsetMinutes(tokens[at + 2].text) : std::nullopt;
        if (offset) {
            columns.lastWord = at + 2;
            if (columns.date) *columns.date -= std::chrono::minutes(*offset);
        }
        return columns;
    }
    const std::string_view text = tokens[at].text;
    if (text.size() != 5 || text[2] != '-' || !time) return std::nullopt;
    const auto month = decimalNumber(text.substr(0, 2));
    const auto day = dayOfMonth(text.substr(3, 2));
    if (!month || !day || *month < 1 || *month > 12) return std::nullopt;
    return DateColumns{recentDate(static_cast<int>(*month), *day, *time, now), at + 1};
}

// The owner among the words between the kind (and link count) and the size: the text up to the first run of
// two or more blanks when the words are many (an owner "CORP\user one" beside a group "domain users",
// columns padded apart), else the first word.
std::optional<std::string> ownerOf(std::string_view line, const std::vector<ListingToken>& tokens,
                                   std::size_t first, std::size_t size) {
    if (first >= size) return std::nullopt;
    const std::size_t start = tokens[first].end - tokens[first].text.size();
    const std::string_view words = line.substr(start, tokens[size - 1].end - start);
    if (size - first > 1) {
        for (std::size_t index = 0; index + 1 < words.size(); ++index) {
            const bool blank = words[index] == ' ' || words[index] == '\t';
            const bool nextBlank = words[index + 1] == ' ' || words[index + 1] == '\t';
            if (blank && nextBlank) return std::string(words.substr(0, index));
        }
    }
    return std::string(tokens[first].text);
}

std::optional<FTPListingEntry> readWithMonths(std::string_view line, const std::vector<ListingToken>& tokens,
                                              Date now, bool unknownMonths) {
    const bool netWare = isNetWareMode(tokens);
    const std::size_t firstWord = netWare ? 2 : 1;
    // The size is the first number followed by date columns and a name.
    for (std::size_t sizeAt = firstWord; sizeAt + 1 < tokens.size(); ++sizeAt) {
        const auto size = decimalNumber(tokens[sizeAt].text);
        if (!size) continue;
        auto columns = isoColumns(tokens, sizeAt + 1, now);
        if (!columns) columns = monthDayColumns(tokens, sizeAt + 1, now, unknownMonths);
        if (!columns) continue;

        // Unix names begin after the one blank that follows the date; NetWare pads them apart.
        std::size_t nameStart = tokens[columns->lastWord].end + 1;
        if (netWare)
            while (nameStart < line.size() && (line[nameStart] == ' ' || line[nameStart] == '\t'))
                ++nameStart;
        if (nameStart >= line.size()) continue;

        FTPListingEntry entry;
        entry.type = netWare ? (tokens[0].text == "d" ? FTPResourceType::folder : FTPResourceType::file)
                             : *typeFromModeLetter(tokens[0].text[0]);
        entry.size = *size;
        entry.modDate = columns->date;
        entry.nameBytes = std::string(line.substr(nameStart));
        if (entry.type == FTPResourceType::link) {
            if (const auto arrow = entry.nameBytes.find(" -> "); arrow != std::string::npos) {
                entry.link = entry.nameBytes.substr(arrow + 4);
                entry.nameBytes.resize(arrow);
            }
        }
        if (entry.nameBytes.empty()) continue;

        // Between the kind and the size: the link count (Unix), the owner and the group; servers leave
        // out the link count or the group.
        std::size_t ownerAt = firstWord;
        if (!netWare && ownerAt < sizeAt && decimalNumber(tokens[ownerAt].text)) ++ownerAt;
        entry.owner = ownerOf(line, tokens, ownerAt, sizeAt);
        return entry;
    }
    return std::nullopt;
}

} // namespace

std::optional<FTPListingEntry> readUnixListingLine(std::string_view line, Date now) {
    const auto tokens = leadingListingTokens(line, maximumWordsBeforeName);
    if (tokens.empty() || !(isMode(tokens[0].text) || isNetWareMode(tokens))) return std::nullopt;
    // Month words of a known language first: a word of an owner never stands for the month then.
    if (auto entry = readWithMonths(line, tokens, now, false)) return entry;
    return readWithMonths(line, tokens, now, true);
}
