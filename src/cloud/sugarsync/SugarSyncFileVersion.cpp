#include "cloud/sugarsync/SugarSyncFileVersion.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"

namespace {

std::optional<URL> refOrFileDataFolder(const SSXMLFoldedDictionary& folded) {
    if (auto ref = urlField(folded, "ref")) return ref;
    if (auto fileData = urlField(folded, "fileData")) return fileData->URLByDeletingLastPathComponent();
    return std::nullopt;
}

} // namespace

std::shared_ptr<SugarSyncFileVersion>
SugarSyncFileVersion::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncFileVersion>(
        new SugarSyncFileVersion(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncFileVersion::SugarSyncFileVersion(const SSXMLFoldedDictionary& folded)
    : presentOnServer(booleanField(folded, "presentOnServer")), mediaType(textField(folded, "mediaType")),
      ref(refOrFileDataFolder(folded)), size(int64Field(folded, "size")),
      lastModified(textField(folded, "lastModified")), fileData(urlField(folded, "fileData")) {}

std::string SugarSyncFileVersion::description() const {
    return "SugarSyncFileVersion\n==============\nref         :" + describedValue(ref) +
           "\nmediaType   :" + describedValue(mediaType) + "\nlastModified:" + describedValue(lastModified) +
           "\nsize        :" + std::to_string(size) + "\nfileData    :" + describedValue(fileData) +
           "\nonServer    :" + yesOrNo(presentOnServer) + "\n==============";
}
