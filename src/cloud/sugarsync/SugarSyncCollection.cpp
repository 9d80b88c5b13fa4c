#include "cloud/sugarsync/SugarSyncCollection.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"

namespace {

SugarSyncCollectionType typeOf(const SSXMLFoldedDictionary& folded) {
    return SugarSyncCollection::collectionTypeForString(folded.attribute("", "type"));
}

std::int32_t iconIdOf(const SSXMLFoldedDictionary& folded) {
    return typeOf(folded) == SugarSyncCollectionType::workspace ? int32Field(folded, "iconId") : -1;
}

} // namespace

std::shared_ptr<SugarSyncCollection>
SugarSyncCollection::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncCollection>(
        new SugarSyncCollection(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncCollection::SugarSyncCollection(const SSXMLFoldedDictionary& folded)
    : iconId(iconIdOf(folded)), type(typeOf(folded)), displayName(textField(folded, "displayName")),
      ref(urlField(folded, "ref")), contents(urlField(folded, "contents")) {}

SugarSyncCollectionType SugarSyncCollection::collectionTypeForString(const std::optional<std::string>& text) {
    if (text == "workspace") return SugarSyncCollectionType::workspace;
    if (text == "album") return SugarSyncCollectionType::album;
    if (text == "folder") return SugarSyncCollectionType::folder;
    if (text == "syncFolder") return SugarSyncCollectionType::syncFolder;
    return SugarSyncCollectionType::unknown;
}

std::string SugarSyncCollection::stringForCollectionType(SugarSyncCollectionType type) {
    switch (type) {
    case SugarSyncCollectionType::workspace:
        return "Workspace";
    case SugarSyncCollectionType::album:
        return "Album";
    case SugarSyncCollectionType::folder:
        return "Folder";
    case SugarSyncCollectionType::syncFolder:
        return "SyncFolder";
    case SugarSyncCollectionType::unknown:
        break;
    }
    return "?";
}

std::string SugarSyncCollection::description() const {
    std::string text = "SugarSyncCollection (" + stringForCollectionType(type) +
                       ")\n==============\ndisplayName :" + describedValue(displayName) +
                       "\nref         :" + describedValue(ref) +
                       "\ncontents    :" + describedValue(contents) + "\n";
    if (type == SugarSyncCollectionType::workspace) text += "iconId      :" + std::to_string(iconId) + "\n";
    return text + "==============";
}
