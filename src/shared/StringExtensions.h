#pragma once

#include <string>

// The string is not empty (white space counts).
bool isPresent(const std::string& text);
// Empty once white space and line breaks are removed from both ends.
bool isEmptyOrWhiteSpace(const std::string& text);
// Without the white space and line breaks at both ends.
std::string trimmingWhitespaceAndNewlines(const std::string& text);
// The first character in its capitalized form, the rest unchanged; "" stays "".
std::string uppercaseFirstLetter(const std::string& text);
