#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Bytes, as the application passes file contents and downloads around.
using Data = std::vector<std::uint8_t>;

// A point in wall-clock time.
using Date = std::chrono::system_clock::time_point;

inline Data dataFromString(std::string_view text) {
    return Data(text.begin(), text.end());
}
inline std::string stringFromData(const Data& data) {
    return std::string(data.begin(), data.end());
}

// Seconds since 1 January 1970, and back.
double timeIntervalSince1970(Date date);
Date dateWithTimeIntervalSince1970(double seconds);
// The date that many seconds (and a fraction of one) after 1 January 1970 UTC; none outside the years a
// Date holds (its clock counts nanoseconds in 64 bits: 1677 to 2262), so that a date a server or a file
// names beyond them reads as absent instead of overflowing.
std::optional<Date> dateFromSecondsSince1970(std::int64_t seconds, std::chrono::nanoseconds fraction = {});
