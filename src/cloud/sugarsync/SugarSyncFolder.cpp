#include "cloud/sugarsync/SugarSyncFolder.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"
#include "cloud/sugarsync/SugarSyncResourceURL.h"

std::shared_ptr<SugarSyncFolder> SugarSyncFolder::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncFolder>(new SugarSyncFolder(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncFolder::SugarSyncFolder(const SSXMLFoldedDictionary& folded)
    : sharingEnabled(booleanAttribute(folded, "sharing", "enabled")),
      displayName(textField(folded, "displayName")), parent(urlField(folded, "parent")),
      dsid(textField(folded, "dsid")), timeCreated(textField(folded, "timeCreated")),
      collections(urlField(folded, "collections")), files(urlField(folded, "files")),
      contents(urlField(folded, "contents")) {}

URL SugarSyncFolder::resourceURL(const URL& serviceAddress) const {
    return resourceURLForDsid(serviceAddress, "folder", dsid.value_or(""));
}

std::string SugarSyncFolder::fillXMLTemplate(const SugarSyncXMLTemplate& xmlTemplate,
                                             const URL& serviceAddress) const {
    const std::string resource = resourceURL(serviceAddress).absoluteString();
    return xmlTemplate.fill({displayName.value_or(""), dsid.value_or(""), timeCreated.value_or(""),
                             parent ? parent->absoluteString() : "", resource, resource, resource});
}

std::string SugarSyncFolder::description() const {
    return "SugarSyncFolder\n==============\ndisplayName :" + describedValue(displayName) +
           "\ndsid        :" + describedValue(dsid) + "\ntimeCreated :" + describedValue(timeCreated) +
           "\ncollections :" + describedValue(collections) + "\nfiles       :" + describedValue(files) +
           "\ncontents    :" + describedValue(contents) +
           "\nsharing     :" + (sharingEnabled ? "true" : "false") + "\n==============";
}
