#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bytes, as the application passes file contents and downloads around.
using Data = std::vector<std::uint8_t>;

// A point in wall-clock time.
using Date = std::chrono::system_clock::time_point;

inline Data dataFromString(std::string_view text) { return Data(text.begin(), text.end()); }
inline std::string stringFromData(const Data& data) { return std::string(data.begin(), data.end()); }

// Seconds since 1 January 1970, and back.
double timeIntervalSince1970(Date date);
Date dateWithTimeIntervalSince1970(double seconds);
