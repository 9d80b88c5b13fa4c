#include "platform/foundation/StoredObject.h"

std::optional<nlohmann::json> parseStoredObject(std::string_view text) {
    auto parsed = readJSON(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}
