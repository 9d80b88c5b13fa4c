#include "platform/foundation/JSONReader.h"

#include <algorithm>

namespace {

// The deepest bracket nesting outside strings, counted up to the first level beyond the limit.
int bracketNesting(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t index = 0; index < text.size() && deepest <= maximumJSONNesting; ++index) {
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

bool isWithinJSONLimits(std::string_view text) {
    return text.size() <= maximumJSONBytes && bracketNesting(text) <= maximumJSONNesting;
}
