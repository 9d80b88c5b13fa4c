#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// A sharing permission the service made (createLink): its link's kind ("view", "edit") and web address.
// Value type.
struct ODPermission {
    struct SharingLink {
        std::optional<std::string> type;
        std::optional<std::string> webUrl;
    };

    std::optional<std::string> id;
    std::vector<std::string> roles;
    std::optional<SharingLink> link;

    // None unless the value is an object; members of the wrong type are left out.
    static std::optional<ODPermission> fromJSON(const nlohmann::json& value);
};
