#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The compact text of a JSON request body; none when a text in it is not UTF-8, which JSON cannot carry.
std::optional<std::string> boxJSONBody(const nlohmann::json& value);
