#pragma once

#include <string>
#include <string_view>

// Case-insensitive text for names of recordings. Letters A-Z fold to a-z; other bytes, UTF-8 sequences
// included, are kept as they are.
std::string lowercased(std::string_view text);

// Negative, zero or positive as a comes before, equals or comes after b when case is ignored.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
