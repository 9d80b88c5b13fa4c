#include "platform/kits/box/BOXUser.h"

#include "platform/kits/box/BOXItem.h"

std::optional<BOXUser> BOXUser::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto id = value.find("id");
    if (id == value.end() || !id->is_string() || !BOXItem::isItemID(id->get<std::string>()))
        return std::nullopt;
    BOXUser user;
    user.modelID = id->get<std::string>();
    for (const auto& [member, field] :
         {std::pair{"name", &BOXUser::name}, std::pair{"login", &BOXUser::login}}) {
        const auto found = value.find(member);
        if (found == value.end() || found->is_null()) continue;
        if (!found->is_string()) return std::nullopt;
        user.*field = found->get<std::string>();
    }
    return user;
}

nlohmann::json BOXUser::toJSON() const {
    return {{"id", modelID}, {"name", name}, {"login", login}};
}
