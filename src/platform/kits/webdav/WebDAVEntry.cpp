#include "platform/kits/webdav/WebDAVEntry.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDateFormatter.h"

#include <cstdio>

std::string WebDAVEntry::modificationText() const {
    if (!modificationDate) return "";
    NSDateFormatter formatter;
    formatter.dateFormat = "yyyy-MM-dd HH:mm:ss";
    return formatter.stringFromDate(*modificationDate);
}

std::string WebDAVEntry::sizeText() const {
    constexpr double kilobyte = 1024.0;
    constexpr double megabyte = 1024.0 * 1024.0;
    constexpr double gigabyte = 1024.0 * 1024.0 * 1024.0;
    if (contentLength <= 0) return NSLocalizedString("Empty");
    char text[64];
    const auto length = static_cast<double>(contentLength);
    if (contentLength < 1024) {
        std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(contentLength));
    } else if (length < megabyte) {
        std::snprintf(text, sizeof text, "%.1f KB", length / kilobyte);
    } else if (length < gigabyte) {
        std::snprintf(text, sizeof text, "%.2f MB", length / megabyte);
    } else {
        std::snprintf(text, sizeof text, "%.3f GB", length / gigabyte);
    }
    return text;
}
