#include "platform/foundation/JSONFields.h"

#include <cstdio>
#include <ctime>

std::optional<std::string> stringField(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

std::optional<std::int64_t> integerField(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    const auto found = object.find(name);
    if (found == object.end()) return std::nullopt;
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_integer()) return found->get<std::int64_t>();
    return std::nullopt;
}

const nlohmann::json* objectField(const nlohmann::json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    if (found == object.end() || !found->is_object()) return nullptr;
    return &*found;
}

std::optional<Date> dateField(const nlohmann::json& object, const char* name) {
    const auto text = stringField(object, name);
    if (!text) return std::nullopt;
    std::tm parts{};
    int consumed = 0;
    if (std::sscanf(text->c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &consumed) != 6 ||
        consumed != 19)
        return std::nullopt;
    if (parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31 ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60)
        return std::nullopt;
    std::size_t at = 19;
    if (at < text->size() && (*text)[at] == '.') {
        ++at;
        while (at < text->size() && (*text)[at] >= '0' && (*text)[at] <= '9')
            ++at;
    }
    long offsetSeconds = 0;
    const std::string zone = text->substr(at);
    if (zone == "Z") {
        offsetSeconds = 0;
    } else {
        int hours = 0;
        int minutes = 0;
        char sign = 0;
        int zoneLength = 0;
        if (std::sscanf(zone.c_str(), "%c%2d:%2d%n", &sign, &hours, &minutes, &zoneLength) != 3 ||
            zoneLength != 6 || (sign != '+' && sign != '-') || hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (sign == '+' ? 1 : -1) * (hours * 3600L + minutes * 60L);
    }
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::time_t utc = timegm(&parts);
    return dateFromSecondsSince1970(static_cast<std::int64_t>(utc) - offsetSeconds);
}
