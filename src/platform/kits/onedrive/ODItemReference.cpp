#include "platform/kits/onedrive/ODItemReference.h"

#include "platform/foundation/JSONFields.h"

ODItemReference ODItemReference::fromJSON(const nlohmann::json& object) {
    ODItemReference reference;
    reference.driveId = stringField(object, "driveId");
    reference.id = stringField(object, "id");
    reference.path = stringField(object, "path");
    return reference;
}

nlohmann::json ODItemReference::toJSON() const {
    auto object = nlohmann::json::object();
    if (driveId) object["driveId"] = *driveId;
    if (id) object["id"] = *id;
    if (path) object["path"] = *path;
    return object;
}
