#pragma once

#include "platform/foundation/JSONReader.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// The settings and keychain files each hold one JSON object. Their values nest only a few levels; a file
// nested deeper than the reader allows is refused like an unparsable one, so that saving it again
// (recursively) can neither take minutes nor overflow the stack.
inline constexpr int maximumStoredNesting = maximumJSONNesting;

// The JSON object in text, when text is one and lies within the reader's limits. Kits read the objects
// of a service's answers with it too.
std::optional<nlohmann::json> parseStoredObject(std::string_view text);
