#pragma once

#include "platform/foundation/Data.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Small readers of listing lines (shared by the Unix and DOS line readers) and of URL parts.

// A blank-separated word of a listing line and the offset just past it.
struct ListingToken {
    std::string_view text;
    std::size_t end = 0;
};

// The first words of a line (at most maximumCount), split at runs of spaces and tabs.
std::vector<ListingToken> leadingListingTokens(std::string_view line, std::size_t maximumCount);

// True when the texts are equal with ASCII letters compared regardless of case.
bool equalsIgnoringCase(std::string_view left, std::string_view right);

// A number of ASCII digits only; nothing when empty, holding anything else, or beyond 64 bits.
std::optional<std::uint64_t> decimalNumber(std::string_view text);

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
};

// "9:05" or "09:05" (hours 0 to 23, minutes 0 to 59).
std::optional<TimeOfDay> hoursAndMinutes(std::string_view text);

// 1 to 12 for "Jan" to "Dec" in any letter case; nothing otherwise.
std::optional<int> monthNumber(std::string_view text);

// The moment of a calendar date and time of day read as UTC; a day past the month's end runs on into
// the next month. Nothing for a year outside what a Date holds (1678 to 2261).
std::optional<Date> utcDate(int year, int month, int day, int hour, int minute);

// The calendar year of a moment, in UTC.
int utcYear(Date date);
