#pragma once

#include "platform/foundation/Data.h"

#include <optional>
#include <string_view>

// Reads a date and time as the service writes it, such as an access token's expiration
// "2010-11-17T13:03:38.000-08:00": yyyy-MM-dd'T'HH:mm:ss, a fraction of one to nine digits after ".", and
// the offset from UTC as "Z", "+HH:MM", "+HHMM" or "GMT+HH:MM" (either sign). Read the same in every
// locale and time zone of the machine. None when the text does not have that form, names no real date, or
// lies outside the years a Date holds (about 1678 to 2262).
std::optional<Date> dateFromSugarSyncTimestamp(std::string_view text);
