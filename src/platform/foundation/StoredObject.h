#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// The settings and keychain files each hold one JSON object. Their values nest only a few levels; a file
// nested deeper than this is refused like an unparsable one, so that saving it again (recursively) can
// neither take minutes nor overflow the stack.
inline constexpr int maximumStoredNesting = 64;

// The JSON object in text, when text is one and nests no deeper than maximumStoredNesting.
std::optional<nlohmann::json> parseStoredObject(std::string_view text);
