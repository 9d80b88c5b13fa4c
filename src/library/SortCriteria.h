#pragma once

#include <optional>
#include <string>
#include <string_view>

// The order of the home list. The raw values are what the user defaults hold under
// "selectedSortCriteria".
enum class SortCriteria { date, name, size };

// Exactly "date", "name" or "size"; nothing for any other text (case matters).
std::optional<SortCriteria> sortCriteriaFromRawValue(std::string_view rawValue);
std::string rawValue(SortCriteria criteria);
