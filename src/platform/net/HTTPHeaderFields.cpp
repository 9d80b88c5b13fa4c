/*
 * Keeps header fields as an ordered list of name and value pairs and compares names
 * case-insensitively. setValue keeps the first field of a name in its place and drops later ones.
 * addValue builds on the joined value and then sets it. valueForName joins every field of the name
 * in list order. The free functions check what may go on a request line before it is sent.
 */
#include "platform/net/HTTPHeaderFields.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// Lengths are compared first, so names of different lengths fail without comparing any characters.
bool headerNamesEqual(std::string_view left, std::string_view right) {
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool isHTTPToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char character) {
        // The character != 0 test is needed because strchr also finds the string's terminator,
        // which would let NUL pass as a token character.
        return std::isalnum(character) ||
               (character != 0 && std::strchr("!#$%&'*+-.^_`|~", character) != nullptr);
    });
}

bool isSafeHeaderFieldValue(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](unsigned char character) {
        return (character < 0x20 && character != '\t') || character == 0x7F;
    });
}

void HTTPHeaderFields::setValue(const std::string& value, const std::string& name) {
    const auto first = std::find_if(fields_.begin(), fields_.end(),
                                    [&](const Field& field) { return headerNamesEqual(field.first, name); });
    if (first == fields_.end()) {
        fields_.emplace_back(name, value);
        return;
    }
    first->second = value;
    // For example, the fields Accept: a, X: 1 and accept: b, set to c, leave Accept: c and X: 1.
    // The first field keeps the case of its name as first given.
    fields_.erase(std::remove_if(std::next(first), fields_.end(),
                                 [&](const Field& field) { return headerNamesEqual(field.first, name); }),
                  fields_.end());
}

void HTTPHeaderFields::addValue(const std::string& value, const std::string& name) {
    const auto existing = valueForName(name);
    // valueForName joins several fields with ", " and the new value goes after a ",". So two
    // fields a and b, plus c, become one field "a, b,c".
    setValue(existing ? *existing + "," + value : value, name);
}

std::optional<std::string> HTTPHeaderFields::valueForName(std::string_view name) const {
    std::optional<std::string> value;
    for (const auto& [fieldName, fieldValue] : fields_) {
        if (!headerNamesEqual(fieldName, name)) continue;
        value = value ? *value + ", " + fieldValue : fieldValue;
    }
    return value;
}
