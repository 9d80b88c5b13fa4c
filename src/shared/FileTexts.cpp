/*
 * Turns a duration, a creation date and a file size into display text. The numbers go through
 * snprintf into a small buffer, and the attribute readers log a failure and return nothing.
 */
#include "shared/FileTexts.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSFileManager.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {
std::string formatted(const char* format, auto... values) {
    char text[64];
    // Text longer than 63 characters is cut short by snprintf rather than written past the buffer.
    std::snprintf(text, sizeof text, format, values...);
    return text;
}
} // namespace

std::string durationText(double seconds) {
    // Assets without a usable duration report a non-finite value; they show as no time at all.
    const bool representable = std::isfinite(seconds) && std::fabs(seconds) < 9.2e18;
    const std::int64_t whole = representable ? static_cast<std::int64_t>(seconds) : 0;
    // Example: 3725 seconds gives withinHour 125, minutes 2 and secondsPart 5, and the hour branch
    // prints "01:02:05 hr".
    const std::int64_t withinHour = whole % 3600;
    const long minutes = static_cast<long>(withinHour / 60);
    const long secondsPart = static_cast<long>(whole % 60);
    if (whole < 3600) {
        // The suffix depends on whether a whole minute has passed: 42 gives "00:42 sec" and 75
        // gives "01:15 min".
        return formatted("%02ld:%02ld", minutes, secondsPart) + (withinHour < 60 ? " sec" : " min");
    }
    return formatted("%02lld:%02ld:%02ld", static_cast<long long>(whole / 3600), minutes, secondsPart) +
           " hr";
}

std::optional<std::string> creationDateText(const URL& fileURL) {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(fileURL.path());
    if (!attributes) {
        consoleLog("Error getting file attributes: " + attributes.error().localizedDescription);
        return std::nullopt;
    }
    if (!attributes->creationDate) return std::nullopt;
    NSDateFormatter formatter;
    formatter.dateFormat = "dd MMM,yy | hh:mm a";
    // The POSIX locale keeps the month names and AM/PM in English whatever the device language is.
    formatter.localeIdentifier = "en_US_POSIX";
    return formatter.stringFromDate(*attributes->creationDate);
}

std::optional<std::string> fileSizeText(const URL& fileURL) {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(fileURL.path());
    if (!attributes) {
        consoleLog("Error getting file size: " + attributes.error().localizedDescription);
        return std::nullopt;
    }
    if (!attributes->size) return std::nullopt;
    const std::int64_t size = *attributes->size;
    constexpr std::int64_t kilobyte = 1024, megabyte = 1048576, gigabyte = 1073741824;
    if (size < kilobyte) return formatted("%.2f", static_cast<double>(size)) + " Bytes";
    if (size < megabyte) return formatted("%.2f", static_cast<double>(size / kilobyte)) + " KB";
    // Megabytes and gigabytes keep their fraction: 1572864 bytes gives "1.50 MB".
    if (size < gigabyte) return formatted("%.2f", static_cast<double>(size) / megabyte) + " MB";
    return formatted("%.2f", static_cast<double>(size) / gigabyte) + " GB";
}
