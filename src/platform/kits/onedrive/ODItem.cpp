#include "platform/kits/onedrive/ODItem.h"

#include "platform/foundation/JSONFields.h"

std::optional<ODItem> ODItem::fromJSON(const nlohmann::json& value) {
    auto id = stringField(value, "id");
    if (!id || id->empty()) return std::nullopt;
    ODItem item;
    item.id = std::move(id);
    item.name = stringField(value, "name");
    item.size = integerField(value, "size");
    item.eTag = stringField(value, "eTag");
    item.cTag = stringField(value, "cTag");
    item.webUrl = stringField(value, "webUrl");
    if (const auto* folder = objectField(value, "folder"))
        item.folder = FolderFacet{integerField(*folder, "childCount")};
    if (const auto* file = objectField(value, "file")) item.file = FileFacet{stringField(*file, "mimeType")};
    if (const auto* info = objectField(value, "fileSystemInfo"))
        item.lastModifiedDateTime = dateField(*info, "lastModifiedDateTime");
    if (const auto* parent = objectField(value, "parentReference"))
        item.parentReference = ODItemReference::fromJSON(*parent);
    return item;
}

nlohmann::json ODItem::toJSON() const {
    auto object = nlohmann::json::object();
    if (id) object["id"] = *id;
    if (name) object["name"] = *name;
    if (size) object["size"] = *size;
    if (eTag) object["eTag"] = *eTag;
    if (cTag) object["cTag"] = *cTag;
    if (webUrl) object["webUrl"] = *webUrl;
    if (folder) {
        auto facet = nlohmann::json::object();
        if (folder->childCount) facet["childCount"] = *folder->childCount;
        object["folder"] = facet;
    }
    if (file) {
        auto facet = nlohmann::json::object();
        if (file->mimeType) facet["mimeType"] = *file->mimeType;
        object["file"] = facet;
    }
    if (parentReference) object["parentReference"] = parentReference->toJSON();
    if (conflictBehavior) object["@microsoft.graph.conflictBehavior"] = *conflictBehavior;
    return object;
}
