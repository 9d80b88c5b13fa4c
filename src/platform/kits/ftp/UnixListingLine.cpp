#include "platform/kits/ftp/UnixListingLine.h"

#include "platform/kits/ftp/ListingTokens.h"

#include <chrono>

namespace {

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

std::optional<int> year(std::string_view text) {
    const auto value = decimalNumber(text);
    if (text.size() != 4 || !value || *value < 1900) return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<int> dayOfMonth(std::string_view text) {
    const auto value = decimalNumber(text);
    if (!value || text.size() > 2 || *value < 1 || *value > 31) return std::nullopt;
    return static_cast<int>(*value);
}

// The date of "Mon DD HH:MM": this year's, or last year's when this year's lies more than a day ahead.
std::optional<Date> recentDate(int month, int day, TimeOfDay time, Date now) {
    const int thisYear = utcYear(now);
    const auto candidate = utcDate(thisYear, month, day, time.hour, time.minute);
    if (candidate && *candidate > now + std::chrono::hours(24))
        return utcDate(thisYear - 1, month, day, time.hour, time.minute);
    return candidate;
}

} // namespace

std::optional<FTPListingEntry> readUnixListingLine(std::string_view line, Date now) {
    // Mode, up to three of links/owner/group, size, month, day, time or year: at most nine words before the
    // name.
    const auto tokens = leadingListingTokens(line, 9);
    if (tokens.empty() || !isMode(tokens[0].text)) return std::nullopt;

    // The size is the first number followed by a month, a day and a time or year.
    for (std::size_t sizeAt = 1; sizeAt + 3 < tokens.size(); ++sizeAt) {
        const auto size = decimalNumber(tokens[sizeAt].text);
        const auto month = monthNumber(tokens[sizeAt + 1].text);
        const auto day = dayOfMonth(tokens[sizeAt + 2].text);
        const std::string_view timeOrYear = tokens[sizeAt + 3].text;
        const auto time = hoursAndMinutes(timeOrYear);
        const auto fullYear = year(timeOrYear);
        if (!size || !month || !day || (!time && !fullYear)) continue;

        const std::size_t nameStart = tokens[sizeAt + 3].end + 1;
        if (nameStart >= line.size()) return std::nullopt;

        FTPListingEntry entry;
        entry.type = *typeFromModeLetter(tokens[0].text[0]);
        entry.size = *size;
        entry.modDate = time ? recentDate(*month, *day, *time, now) : utcDate(*fullYear, *month, *day, 0, 0);
        entry.nameBytes = std::string(line.substr(nameStart));
        if (entry.type == FTPResourceType::link) {
            if (const auto arrow = entry.nameBytes.find(" -> "); arrow != std::string::npos) {
                entry.link = entry.nameBytes.substr(arrow + 4);
                entry.nameBytes.resize(arrow);
            }
        }

        // Between the mode and the size: links, owner, group; servers leave out the links or the group.
        const std::size_t between = sizeAt - 1;
        const bool startsWithLinks = decimalNumber(tokens[1].text).has_value();
        if (between >= 3 || (between == 2 && startsWithLinks)) {
            entry.owner = std::string(tokens[2].text);
        } else if (!startsWithLinks) {
            entry.owner = std::string(tokens[1].text);
        }
        if (entry.nameBytes.empty()) return std::nullopt;
        return entry;
    }
    return std::nullopt;
}
