#include "cloud/sugarsync/SugarSyncCollectionFile.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"

std::shared_ptr<SugarSyncCollectionFile>
SugarSyncCollectionFile::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncCollectionFile>(
        new SugarSyncCollectionFile(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncCollectionFile::SugarSyncCollectionFile(const SSXMLFoldedDictionary& folded)
    : presentOnServer(booleanField(folded, "presentOnServer")), displayName(textField(folded, "displayName")),
      mediaType(textField(folded, "mediaType")), ref(urlField(folded, "ref")),
      size(int64Field(folded, "size")), lastModified(textField(folded, "lastModified")),
      fileData(urlField(folded, "fileData")) {}

std::string SugarSyncCollectionFile::description() const {
    return "SugarSyncCollectionFile\n==============\ndisplayName :" + describedValue(displayName) +
           "\nref         :" + describedValue(ref) + "\nmediaType   :" + describedValue(mediaType) +
           "\nlastModified:" + describedValue(lastModified) + "\nsize        :" + std::to_string(size) +
           "\nfileData    :" + describedValue(fileData) + "\nonServer    :" + yesOrNo(presentOnServer) +
           "\n==============";
}
