#include "platform/foundation/NSDateFormatter.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr const char* monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
constexpr const char* dayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};

struct Token {
    char letter; // 0 for literal text
    int count;
    std::string literal;
};

std::vector<Token> tokenize(const std::string& pattern) {
    std::vector<Token> tokens;
    for (std::size_t index = 0; index < pattern.size();) {
        const char symbol = pattern[index];
        if (symbol == '\'') {
            // Quoted text; a doubled quote stands for one quote, inside quotes or out.
            std::string text;
            ++index;
            if (index < pattern.size() && pattern[index] == '\'') {
                text = "'";
                ++index;
            } else {
                while (index < pattern.size()) {
                    if (pattern[index] == '\'') {
                        if (index + 1 < pattern.size() && pattern[index + 1] == '\'') {
                            text.push_back('\'');
                            index += 2;
                            continue;
                        }
                        ++index;
                        break;
                    }
                    text.push_back(pattern[index++]);
                }
            }
            tokens.push_back({0, 0, text});
        } else if ((symbol >= 'a' && symbol <= 'z') || (symbol >= 'A' && symbol <= 'Z')) {
            std::size_t end = index;
            while (end < pattern.size() && pattern[end] == symbol)
                ++end;
            tokens.push_back({symbol, static_cast<int>(end - index), {}});
            index = end;
        } else {
            tokens.push_back({0, 0, std::string(1, symbol)});
            ++index;
        }
    }
    return tokens;
}

std::string padded(long value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*ld", width, value);
    return text;
}

} // namespace

std::string NSDateFormatter::effectivePattern() const {
    if (!dateFormat.empty()) return dateFormat;
    std::string datePart;
    switch (dateStyle) {
    case DateFormatterStyle::shortStyle:
        datePart = "M/d/yy";
        break;
    case DateFormatterStyle::mediumStyle:
        datePart = "MMM d, y";
        break;
    case DateFormatterStyle::longStyle:
        datePart = "MMMM d, y";
        break;
    case DateFormatterStyle::none:
        break;
    }
    std::string timePart;
    switch (timeStyle) {
    case DateFormatterStyle::shortStyle:
        timePart = "h:mm a";
        break;
    case DateFormatterStyle::mediumStyle:
    case DateFormatterStyle::longStyle:
        timePart = "h:mm:ss a";
        break;
    case DateFormatterStyle::none:
        break;
    }
    if (!datePart.empty() && !timePart.empty()) return datePart + " 'at' " + timePart;
    return datePart + timePart;
}

std::string NSDateFormatter::stringFromDate(Date date) const {
    using namespace std::chrono;
    const auto since1970 = duration_cast<milliseconds>(date.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(since1970 / 1000);
    long milliseconds = static_cast<long>(since1970 % 1000);
    if (milliseconds < 0) {
        milliseconds += 1000;
        --seconds;
    }
    std::tm parts{};
    long offset = 0;
    if (secondsFromGMT) {
        const std::time_t shifted = seconds + *secondsFromGMT;
        gmtime_r(&shifted, &parts);
        offset = *secondsFromGMT;
    } else {
        localtime_r(&seconds, &parts);
        offset = parts.tm_gmtoff;
    }
    std::string text;
    for (const Token& token : tokenize(effectivePattern())) {
        const int count = token.count;
        switch (token.letter) {
        case 0:
            text += token.literal;
            break;
        case 'y': {
            const long year = parts.tm_year + 1900;
            text += count == 2 ? padded(year % 100, 2) : padded(year, count);
            break;
        }
        case 'M':
        case 'L':
            if (count >= 4)
                text += monthNames[parts.tm_mon];
            else if (count == 3)
                text += std::string(monthNames[parts.tm_mon]).substr(0, 3);
            else
                text += padded(parts.tm_mon + 1, count);
            break;
        case 'd':
            text += padded(parts.tm_mday, count);
            break;
        case 'E':
            text += count >= 4 ? std::string(dayNames[parts.tm_wday])
                               : std::string(dayNames[parts.tm_wday]).substr(0, 3);
            break;
        case 'H':
            text += padded(parts.tm_hour, count);
            break;
        case 'h':
            text += padded(parts.tm_hour % 12 == 0 ? 12 : parts.tm_hour % 12, count);
            break;
        case 'm':
            text += padded(parts.tm_min, count);
            break;
        case 's':
            text += padded(parts.tm_sec, count);
            break;
        case 'S':
            text += padded(milliseconds, 3).substr(0, static_cast<std::size_t>(count));
            break;
        case 'a':
            text += parts.tm_hour < 12 ? "AM" : "PM";
            break;
        case 'Z': {
            const long minutes = (offset < 0 ? -offset : offset) / 60;
            text += (offset < 0 ? "-" : "+") + padded(minutes / 60, 2) + padded(minutes % 60, 2);
            break;
        }
        default:
            text += std::string(static_cast<std::size_t>(count), token.letter);
            break;
        }
    }
    return text;
}

std::optional<Date> NSDateFormatter::dateFromString(const std::string& text) const {
    std::tm parts{};
    parts.tm_mday = 1;
    parts.tm_year = 70;
    bool afternoon = false;
    bool twelveHour = false;
    std::size_t position = 0;
    auto readNumber = [&](int maximumDigits, long& value) {
        std::size_t digits = 0;
        value = 0;
        while (position < text.size() && digits < static_cast<std::size_t>(maximumDigits) &&
               std::isdigit(static_cast<unsigned char>(text[position]))) {
            value = value * 10 + (text[position++] - '0');
            ++digits;
        }
        return digits > 0;
    };
    for (const Token& token : tokenize(effectivePattern())) {
        long value = 0;
        const int width = token.count <= 1 ? 2 : token.count;
        switch (token.letter) {
        case 0:
            if (text.compare(position, token.literal.size(), token.literal) != 0) return std::nullopt;
            position += token.literal.size();
            break;
        case 'y':
            if (!readNumber(token.count == 2 ? 2 : 4, value)) return std::nullopt;
            parts.tm_year = static_cast<int>(token.count == 2 ? value + 100 : value - 1900);
            break;
        case 'M':
            if (token.count >= 3) {
                bool matched = false;
                for (int month = 0; month < 12 && !matched; ++month) {
                    std::string name = monthNames[month];
                    if (token.count == 3) name = name.substr(0, 3);
                    if (text.compare(position, name.size(), name) == 0) {
                        parts.tm_mon = month;
                        position += name.size();
                        matched = true;
                    }
                }
                if (!matched) return std::nullopt;
            } else {
                if (!readNumber(width, value)) return std::nullopt;
                parts.tm_mon = static_cast<int>(value - 1);
            }
            break;
        case 'd':
            if (!readNumber(width, value)) return std::nullopt;
            parts.tm_mday = static_cast<int>(value);
            break;
        case 'H':
            if (!readNumber(width, value)) return std::nullopt;
            parts.tm_hour = static_cast<int>(value);
            break;
        case 'h':
            if (!readNumber(width, value)) return std::nullopt;
            parts.tm_hour = static_cast<int>(value % 12);
            twelveHour = true;
            break;
        case 'm':
            if (!readNumber(width, value)) return std::nullopt;
            parts.tm_min = static_cast<int>(value);
            break;
        case 's':
            if (!readNumber(width, value)) return std::nullopt;
            parts.tm_sec = static_cast<int>(value);
            break;
        case 'a':
            if (text.compare(position, 2, "PM") == 0)
                afternoon = true;
            else if (text.compare(position, 2, "AM") != 0)
                return std::nullopt;
            position += 2;
            break;
        default:
            return std::nullopt;
        }
    }
    if (position != text.size()) return std::nullopt;
    if (twelveHour && afternoon) parts.tm_hour += 12;
    std::time_t seconds;
    if (secondsFromGMT) {
        seconds = timegm(&parts) - *secondsFromGMT;
    } else {
        parts.tm_isdst = -1;
        seconds = std::mktime(&parts);
    }
    return Date(std::chrono::seconds(seconds));
}
