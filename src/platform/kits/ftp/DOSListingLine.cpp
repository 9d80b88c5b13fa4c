#include "platform/kits/ftp/DOSListingLine.h"

#include "platform/kits/ftp/ListingTokens.h"

namespace {

// The blanks between "<DIR>" and the name in an IIS listing.
constexpr std::size_t folderNamePadding = 10;

bool isNameSeparator(char character) {
    return character == ' ' || character == '\t';
}

// "MM-DD-YY", "MM-DD-YYYY" ("/" also separates) or "YYYY-MM-DD".
std::optional<CalendarDay> calendarDay(std::string_view text) {
    if (const auto iso = isoCalendarDay(text)) return iso;
    if (text.size() != 8 && text.size() != 10) return std::nullopt;
    if (text[2] != text[5] || (text[2] != '-' && text[2] != '/')) return std::nullopt;
    const auto month = decimalNumber(text.substr(0, 2));
    const auto day = decimalNumber(text.substr(3, 2));
    const auto year = decimalNumber(text.substr(6));
    if (!month || !day || !year || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    int fullYear = static_cast<int>(*year);
    if (text.size() == 8) fullYear += fullYear < 70 ? 2000 : 1900;
    return CalendarDay{fullYear, static_cast<int>(*month), static_cast<int>(*day)};
}

// "09:12PM", "9:12am" or "21:12".
std::optional<TimeOfDay> timeOfDay(std::string_view text) {
    int afternoon = -1; // -1: a 24-hour time; 0: AM; 1: PM
    if (text.size() > 2) {
        const std::string_view mark = text.substr(text.size() - 2);
        if (equalsIgnoringCase(mark, "AM")) afternoon = 0;
        if (equalsIgnoringCase(mark, "PM")) afternoon = 1;
        if (afternoon >= 0) text.remove_suffix(2);
    }
    const auto time = hoursAndMinutes(text);
    if (!time || afternoon < 0) return time;
    if (time->hour < 1 || time->hour > 12) return std::nullopt;
    return TimeOfDay{time->hour % 12 + (afternoon == 1 ? 12 : 0), time->minute};
}

} // namespace

std::optional<FTPListingEntry> readDOSListingLine(std::string_view line) {
    const auto tokens = leadingListingTokens(line, 3);
    if (tokens.size() < 3) return std::nullopt;
    const auto day = calendarDay(tokens[0].text);
    const auto time = timeOfDay(tokens[1].text);
    if (!day || !time) return std::nullopt;

    FTPListingEntry entry;
    std::size_t nameStart = tokens[2].end;
    if (equalsIgnoringCase(tokens[2].text, "<DIR>")) {
        entry.type = FTPResourceType::folder;
        // The name begins where a file's would: IIS pads "<DIR>" to the size's column and one blank, so
        // blanks past those belong to the name.
        const std::size_t column = nameStart + folderNamePadding;
        while (nameStart < line.size() && nameStart < column && isNameSeparator(line[nameStart]))
            ++nameStart;
    } else if (const auto size = decimalNumber(tokens[2].text)) {
        entry.type = FTPResourceType::file;
        entry.size = *size;
        // One blank follows the size; any further one begins the name.
        ++nameStart;
    } else {
        return std::nullopt;
    }
    if (nameStart >= line.size()) return std::nullopt;
    entry.nameBytes = std::string(line.substr(nameStart));
    entry.modDate = utcDate(day->year, day->month, day->day, time->hour, time->minute);
    return entry;
}
