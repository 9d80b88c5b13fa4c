#include "cloud/sugarsync/SugarSyncContact.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"

std::shared_ptr<SugarSyncContact> SugarSyncContact::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncContact>(
        new SugarSyncContact(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncContact::SugarSyncContact(const SSXMLFoldedDictionary& folded)
    : primaryEmailAddress(textField(folded, "primaryEmailAddress")),
      firstName(textField(folded, "firstName")), lastName(textField(folded, "lastName")) {}

std::string SugarSyncContact::description() const {
    return "SugarSyncContact\n==============\nprimaryEmailAddress:" + describedValue(primaryEmailAddress) +
           "\nfirstName          :" + describedValue(firstName) +
           "\nlastName           :" + describedValue(lastName) + "\n==============";
}
