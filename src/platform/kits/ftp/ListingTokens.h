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

// "9:05" or "09:05" as hoursAndMinutes, also with seconds and a fraction of them ("09:05:59.123456789"), the
// seconds dropped.
std::optional<TimeOfDay> timeWithSeconds(std::string_view text);

// 1 to 12 for "Jan" to "Dec" in any letter case; nothing otherwise.
std::optional<int> monthNumber(std::string_view text);

// The month of a listing's month word in the languages servers list in: English, German, French, Spanish,
// Italian, Dutch and Portuguese abbreviations and names ("Dez", "Mär" in UTF-8 or Latin-1, "déc.",
// "juin", "okt"), or a number followed by a sign ("12月"); any letter case, a trailing "." allowed.
// Nothing for any other word.
std::optional<int> listingMonth(std::string_view text);

// Whether the text may be a month word of a language not known: no ASCII digit in it (a number is a size,
// a link count or a day), not empty.
bool mayBeMonthWord(std::string_view text);

struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
};

// "2024-01-02": a four-digit year, month 1 to 12, day 1 to 31.
std::optional<CalendarDay> isoCalendarDay(std::string_view text);

// The moment of a calendar date and time of day read as UTC; a day past the month's end runs on into
// the next month. Nothing for a year outside what a Date holds (1678 to 2261).
std::optional<Date> utcDate(int year, int month, int day, int hour, int minute);

// The calendar year of a moment, in UTC.
int utcYear(Date date);
