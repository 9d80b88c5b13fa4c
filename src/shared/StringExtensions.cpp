/*
 * Small tests and edits on byte strings. Here white space means space, tab, line feed, carriage
 * return, vertical tab and form feed.
 */
#include "shared/StringExtensions.h"

#include <cctype>
#include <string_view>

bool isPresent(const std::string& text) {
    return !text.empty();
}

bool isEmptyOrWhiteSpace(const std::string& text) {
    return text.find_first_not_of(" \t\n\r\v\f") == std::string::npos;
}

std::string trimmingWhitespaceAndNewlines(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return "";
    // The length runs from the first to the last non-blank byte inclusive: for "  ab " first is 2
    // and last is 3, so substr(2, 2) gives "ab".
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

std::string uppercaseFirstLetter(const std::string& text) {
    if (text.empty()) return text;
    std::string result = text;
    result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}
