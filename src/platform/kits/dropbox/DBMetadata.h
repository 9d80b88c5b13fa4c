#pragma once

#include "platform/foundation/Data.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The service's description of one file, folder or deleted item (its ".tag" says which).
struct DBMetadata {
    enum class Kind { file, folder, deleted };

    Kind kind = Kind::file;
    std::string name;
    std::optional<std::string> pathLower;
    std::optional<std::string> pathDisplay;
    std::optional<std::string> id;
    // Files only; either may be missing from an answer.
    std::optional<std::uint64_t> size;
    std::optional<Date> serverModified;

    // None unless the object has a known ".tag" and a string "name"; other members of the wrong type read
    // as missing.
    static std::optional<DBMetadata> fromJSON(const nlohmann::json& object);
};
