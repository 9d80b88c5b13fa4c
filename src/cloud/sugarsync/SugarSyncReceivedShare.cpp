#include "cloud/sugarsync/SugarSyncReceivedShare.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"

namespace {

bool permission(const SSXMLFoldedDictionary& folded, const std::string& element) {
    const SSXMLFoldedDictionary* permissions = folded.dictionary("permissions");
    return permissions && booleanAttribute(*permissions, element, "enabled");
}

} // namespace

std::shared_ptr<SugarSyncReceivedShare>
SugarSyncReceivedShare::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncReceivedShare>(
        new SugarSyncReceivedShare(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncReceivedShare::SugarSyncReceivedShare(const SSXMLFoldedDictionary& folded)
    : permissionRead(permission(folded, "readAllowed")), permissionWrite(permission(folded, "writeAllowed")),
      displayName(textField(folded, "displayName")), timeReceived(textField(folded, "timeReceived")),
      sharedFolder(urlField(folded, "sharedFolder")), owner(urlField(folded, "owner")) {}

std::string SugarSyncReceivedShare::description() const {
    return "SugarSyncReceivedShare\n==============\ndisplayName  :" + describedValue(displayName) +
           "\ntimeReceived :" + describedValue(timeReceived) +
           "\nsharedFolder :" + describedValue(sharedFolder) + "\ncanRead      :" + yesOrNo(permissionRead) +
           "\ncanWrite     :" + yesOrNo(permissionWrite) + "\nowner        :" + describedValue(owner) +
           "\n==============";
}
