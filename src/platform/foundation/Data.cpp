#include "platform/foundation/Data.h"

double timeIntervalSince1970(Date date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

std::optional<Date> dateFromSecondsSince1970(std::int64_t seconds, std::chrono::nanoseconds fraction) {
    constexpr std::int64_t limit =
        std::chrono::duration_cast<std::chrono::seconds>(Date::duration::max()).count() - 1;
    if (seconds > limit || seconds < -limit) return std::nullopt;
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::seconds(seconds) + fraction));
}

Date dateWithTimeIntervalSince1970(double seconds) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(seconds)));
}
