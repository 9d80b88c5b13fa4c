#pragma once

#include <optional>
#include <string>

// The Box client values of the information values (Info.json); none when the key is missing or holds
// something other than text. Callers that need text use value_or("").
std::optional<std::string> boxClientID();
std::optional<std::string> boxClientSecret();
std::optional<std::string> boxRedirectURI();
