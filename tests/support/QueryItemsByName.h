#pragma once

#include <map>
#include <string>

// The items of a query ("a=1&b=2"), decoded, by name; an item without a value maps to "".
std::map<std::string, std::string> queryItemsByName(const std::string& query);
