#include "cloud/box/BoxFileVersion.h"

Result<BoxFileVersion> BoxFileVersion::fromJSON(const nlohmann::json& value, const std::string& place) {
    auto reader = BoxRecordReader::forObject(value, place);
    if (!reader) return reader.error();
    auto id = reader->requiredString("id");
    if (!id) return id.error();
    auto sha1 = reader->requiredString("sha1");
    if (!sha1) return sha1.error();
    auto type = reader->requiredString("type");
    if (!type) return type.error();
    return BoxFileVersion(std::move(*id), std::move(*sha1), std::move(*type));
}
