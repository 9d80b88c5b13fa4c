#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// One entry of a Box account: a folder, a file or a web link, with the fields the service answered.
// Value type.
struct BOXItem {
    // "folder", "file" or "web_link".
    std::string type;
    std::string modelID;
    std::string name;
    std::string itemDescription;
    std::optional<Date> createdDate;
    std::optional<Date> modifiedDate;
    std::int64_t size = 0;
    std::int64_t commentCount = 0;
    std::string ownerName;
    std::string ownerLogin;
    // A web link's address.
    std::string url;

    bool isFolder() const { return type == "folder"; }
    bool isFile() const { return type == "file"; }
    bool isWebLink() const { return type == "web_link"; }

    // The entry of a service answer, strictly: "type" one of the three, "id" a string of digits, "name" a
    // string; every other member the kit reads, when present and not null, of its documented type (sizes
    // and counts whole numbers, texts strings, the owner an object). None for anything else.
    static std::optional<BOXItem> fromJSON(const nlohmann::json& value);
    // Whether the text is an id as the service issues them: one or more ASCII digits. Only such ids go
    // into a request's path.
    static bool isItemID(const std::string& text);
};
