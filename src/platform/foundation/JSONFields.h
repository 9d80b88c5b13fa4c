#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Typed reads of the members of a service's JSON objects. A member that is missing, or of another
// type than asked, reads as none, so a wrong answer can leave a field empty but never stop the reader.

std::optional<std::string> stringField(const nlohmann::json& object, const char* name);
// A whole number that fits 64 bits.
std::optional<std::int64_t> integerField(const nlohmann::json& object, const char* name);
// The member when it is an object.
const nlohmann::json* objectField(const nlohmann::json& object, const char* name);
// An ISO 8601 time in UTC or with an offset ("2024-03-01T12:30:05Z", "2024-03-01T12:30:05.123+01:00").
std::optional<Date> dateField(const nlohmann::json& object, const char* name);
