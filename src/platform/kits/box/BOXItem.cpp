#include "platform/kits/box/BOXItem.h"

#include "platform/foundation/JSONFields.h"

#include <algorithm>

namespace {

// A member that is missing or null reads as absent; one of another type spoils the whole entry.
template <class Value> bool readOptional(const nlohmann::json& object, const char* name, Value& target) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return true;
    if constexpr (std::is_same_v<Value, std::string>) {
        if (!found->is_string()) return false;
    } else {
        if (!found->is_number_integer()) return false;
    }
    target = found->get<Value>();
    return true;
}

bool readDate(const nlohmann::json& object, const char* name, std::optional<Date>& target) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) return false;
    target = dateField(object, name);
    return true;
}

} // namespace

bool BOXItem::isItemID(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<BOXItem> BOXItem::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    BOXItem item;
    if (!readOptional(value, "type", item.type) || !readOptional(value, "id", item.modelID) ||
        !readOptional(value, "name", item.name))
        return std::nullopt;
    if ((!item.isFolder() && !item.isFile() && !item.isWebLink()) || !isItemID(item.modelID))
        return std::nullopt;
    if (!value.contains("name") || !value["name"].is_string()) return std::nullopt;
    if (!readOptional(value, "description", item.itemDescription) ||
        !readOptional(value, "size", item.size) || !readOptional(value, "comment_count", item.commentCount) ||
        !readOptional(value, "url", item.url) || !readDate(value, "created_at", item.createdDate) ||
        !readDate(value, "modified_at", item.modifiedDate))
        return std::nullopt;
    if (item.size < 0 || item.commentCount < 0) return std::nullopt;
    const auto owner = value.find("owned_by");
    if (owner != value.end() && !owner->is_null()) {
        if (!owner->is_object() || !readOptional(*owner, "name", item.ownerName) ||
            !readOptional(*owner, "login", item.ownerLogin))
            return std::nullopt;
    }
    return item;
}
