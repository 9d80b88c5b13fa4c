#pragma once

#include "platform/foundation/Data.h"

#include <compare>
#include <cstdint>
#include <ctime>
#include <optional>
#include <sys/stat.h>

// A time a file system records (a modification or birth time) as it holds it: seconds and nanoseconds
// apart, so that every time it can hold is read and compared without overflow. Counting it in nanoseconds
// alone would overflow past 2262. A Date holds only 1677 to 2262, so date() is none outside those years.
struct FileTime {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    static FileTime of(const struct timespec& stamp) {
        return FileTime{static_cast<std::int64_t>(stamp.tv_sec), static_cast<std::int64_t>(stamp.tv_nsec)};
    }
    static FileTime of(const struct statx_timestamp& stamp) {
        return FileTime{static_cast<std::int64_t>(stamp.tv_sec), static_cast<std::int64_t>(stamp.tv_nsec)};
    }
    // The modification time of a stat's file.
    static FileTime modificationOf(const struct stat& status) { return of(status.st_mtim); }

    std::optional<Date> date() const {
        return dateFromSecondsSince1970(seconds, std::chrono::nanoseconds(nanoseconds));
    }

    auto operator<=>(const FileTime&) const = default;
};
