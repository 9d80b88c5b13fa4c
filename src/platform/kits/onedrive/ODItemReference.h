#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Where an item lies: its drive, its parent's id and the parent's path ("/drive/root:/Music"). Sent as
// the target of a move or a copy. Value type.
struct ODItemReference {
    std::optional<std::string> driveId;
    std::optional<std::string> id;
    std::optional<std::string> path;

    // The string members of an object; members of other types are left out.
    static ODItemReference fromJSON(const nlohmann::json& object);
    // Only the members that are set.
    nlohmann::json toJSON() const;
};
