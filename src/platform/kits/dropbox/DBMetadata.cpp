#include "platform/kits/dropbox/DBMetadata.h"

#include "platform/foundation/JSONFields.h"

std::optional<DBMetadata> DBMetadata::fromJSON(const nlohmann::json& object) {
    const auto tag = stringField(object, ".tag");
    auto name = stringField(object, "name");
    if (!tag || !name) return std::nullopt;
    DBMetadata metadata;
    if (*tag == "file") {
        metadata.kind = Kind::file;
    } else if (*tag == "folder") {
        metadata.kind = Kind::folder;
    } else if (*tag == "deleted") {
        metadata.kind = Kind::deleted;
    } else {
        return std::nullopt;
    }
    metadata.name = std::move(*name);
    metadata.pathLower = stringField(object, "path_lower");
    metadata.pathDisplay = stringField(object, "path_display");
    metadata.id = stringField(object, "id");
    if (metadata.kind == Kind::file) {
        if (const auto size = integerField(object, "size"); size && *size >= 0)
            metadata.size = static_cast<std::uint64_t>(*size);
        metadata.serverModified = dateField(object, "server_modified");
    }
    return metadata;
}
