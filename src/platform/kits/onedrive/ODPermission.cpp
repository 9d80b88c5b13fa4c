#include "platform/kits/onedrive/ODPermission.h"

#include "platform/foundation/JSONFields.h"

std::optional<ODPermission> ODPermission::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    ODPermission permission;
    permission.id = stringField(value, "id");
    if (const auto roles = value.find("roles"); roles != value.end() && roles->is_array()) {
        for (const auto& role : *roles)
            if (role.is_string()) permission.roles.push_back(role.get<std::string>());
    }
    if (const auto* link = objectField(value, "link"))
        permission.link = SharingLink{stringField(*link, "type"), stringField(*link, "webUrl")};
    return permission;
}
