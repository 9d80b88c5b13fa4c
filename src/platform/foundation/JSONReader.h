#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// The one reader of JSON from outside: a server's answer, a file on disk. What the application reads
// nests a few levels and is small, so text nested deeper than maximumJSONNesting or longer than
// maximumJSONBytes is refused like text that is not JSON, before anything is built: no walk over a value
// read here (dump, a recursive search) can then overflow the stack or take minutes.
inline constexpr int maximumJSONNesting = 64;
inline constexpr std::size_t maximumJSONBytes = 16 * 1024 * 1024;

// True when the text is within both limits (brackets inside strings do not count).
bool isWithinJSONLimits(std::string_view text);

// The value the text holds; none when it is not JSON or lies beyond the limits. Json is nlohmann::json,
// or nlohmann::ordered_json where the order of the members matters.
template <class Json = nlohmann::json> std::optional<Json> readJSON(std::string_view text) {
    if (!isWithinJSONLimits(text)) return std::nullopt;
    auto value = Json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}
