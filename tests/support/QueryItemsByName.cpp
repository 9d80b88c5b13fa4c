#include "support/QueryItemsByName.h"

#include "platform/foundation/PercentEncoding.h"

std::map<std::string, std::string> queryItemsByName(const std::string& query) {
    std::map<std::string, std::string> items;
    for (const auto& item : queryItemsFromQuery(query))
        items[item.name] = item.value.value_or("");
    return items;
}
