#include "platform/foundation/StoredObject.h"

namespace {
// The deepest bracket nesting outside strings; counted before parsing so deep text is never built.
int bracketNesting(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char symbol = text[index];
        if (inString) {
            if (symbol == '\\')
                ++index;
            else if (symbol == '"')
                inString = false;
        } else if (symbol == '"') {
            inString = true;
        } else if (symbol == '[' || symbol == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (symbol == ']' || symbol == '}') {
            --depth;
        }
    }
    return deepest;
}
} // namespace

std::optional<nlohmann::json> parseStoredObject(std::string_view text) {
    if (bracketNesting(text) > maximumStoredNesting) return std::nullopt;
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}
