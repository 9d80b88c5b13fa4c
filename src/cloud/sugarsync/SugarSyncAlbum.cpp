#include "cloud/sugarsync/SugarSyncAlbum.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"

std::shared_ptr<SugarSyncAlbum> SugarSyncAlbum::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncAlbum>(new SugarSyncAlbum(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncAlbum::SugarSyncAlbum(const SSXMLFoldedDictionary& folded)
    : displayName(textField(folded, "displayName")), dsid(textField(folded, "dsid")),
      files(urlField(folded, "files")), contents(urlField(folded, "contents")) {}

std::string SugarSyncAlbum::description() const {
    return "SugarSyncAlbum\n==============\ndisplayName :" + describedValue(displayName) +
           "\ndsid        :" + describedValue(dsid) + "\ncontents    :" + describedValue(contents) +
           "\nfiles       :" + describedValue(files) + "\n==============";
}
