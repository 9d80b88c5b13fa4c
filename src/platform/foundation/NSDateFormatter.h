#pragma once

#include "platform/foundation/Data.h"

#include <optional>
#include <string>

enum class DateFormatterStyle { none, shortStyle, mediumStyle, longStyle };

// Formats dates with a pattern ("dd_MM_yyyy_HH_mm_ss", "dd MMM,yy | hh:mm a") or with styles, in English
// (the en_US_POSIX names) and in the local time zone unless one is set. Pattern letters: y, M (MM, MMM,
// MMMM), d, E (EEE, EEEE), H, h, m, s, S, a, Z; text in single quotes is copied as it stands.
class NSDateFormatter {
  public:
    std::string dateFormat;
    DateFormatterStyle dateStyle = DateFormatterStyle::none;
    DateFormatterStyle timeStyle = DateFormatterStyle::none;
    std::string localeIdentifier = "en_US_POSIX";
    // Seconds east of UTC; none means the machine's local time zone.
    std::optional<int> secondsFromGMT;

    std::string stringFromDate(Date date) const;
    // Reads a date written with dateFormat; none when the text does not match it.
    std::optional<Date> dateFromString(const std::string& text) const;

  private:
    std::string effectivePattern() const;
};
