#include "cloud/sugarsync/SugarSyncWorkspace.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"
#include "cloud/sugarsync/SugarSyncResourceURL.h"

std::shared_ptr<SugarSyncWorkspace> SugarSyncWorkspace::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncWorkspace>(
        new SugarSyncWorkspace(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncWorkspace::SugarSyncWorkspace(const SSXMLFoldedDictionary& folded)
    : iconId(int32Field(folded, "iconId")), displayName(textField(folded, "displayName")),
      dsid(textField(folded, "dsid")), timeCreated(textField(folded, "timeCreated")),
      collections(urlField(folded, "collections")), files(urlField(folded, "files")),
      contents(urlField(folded, "contents")) {}

URL SugarSyncWorkspace::resourceURL(const URL& serviceAddress) const {
    return resourceURLForDsid(serviceAddress, "workspace", dsid.value_or(""));
}

std::string SugarSyncWorkspace::fillXMLTemplate(const SugarSyncXMLTemplate& xmlTemplate,
                                                const URL& serviceAddress) const {
    const std::string resource = resourceURL(serviceAddress).absoluteString();
    return xmlTemplate.fill({displayName.value_or(""), dsid.value_or(""), timeCreated.value_or(""), resource,
                             resource, resource});
}

std::string SugarSyncWorkspace::description() const {
    return "SugarSyncWorkspace\n==============\ndisplayName :" + describedValue(displayName) +
           "\ndsid        :" + describedValue(dsid) + "\ntimeCreated :" + describedValue(timeCreated) +
           "\ncollections :" + describedValue(collections) + "\nfiles       :" + describedValue(files) +
           "\ncontents    :" + describedValue(contents) + "\niconId      :" + std::to_string(iconId) +
           "\n==============";
}
