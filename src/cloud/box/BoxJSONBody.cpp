#include "cloud/box/BoxJSONBody.h"

#include "platform/foundation/UTF8.h"

namespace {

bool holdsOnlyUTF8(const nlohmann::json& value) {
    if (value.is_string()) return isValidUTF8(value.get_ref<const std::string&>());
    if (value.is_array()) {
        for (const auto& element : value)
            if (!holdsOnlyUTF8(element)) return false;
    }
    if (value.is_object()) {
        for (const auto& [name, member] : value.items())
            if (!isValidUTF8(name) || !holdsOnlyUTF8(member)) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> boxJSONBody(const nlohmann::json& value) {
    if (!holdsOnlyUTF8(value)) return std::nullopt;
    return value.dump();
}
