#include "cloud/sugarsync/SugarSyncUser.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncDescriptionText.h"
#include "cloud/sugarsync/SugarSyncFieldReading.h"

namespace {

std::optional<SugarSyncUserQuota> quotaFrom(const SSXMLFoldedDictionary& folded) {
    const SSXMLFoldedDictionary* quota = folded.dictionary("quota");
    if (!quota) return std::nullopt;
    return SugarSyncUserQuota::initWithLimit(int64Field(*quota, "limit"), int64Field(*quota, "usage"));
}

} // namespace

std::shared_ptr<SugarSyncUser> SugarSyncUser::initFromXMLContent(const SSXMLNodeDictionary& node) {
    return std::shared_ptr<SugarSyncUser>(new SugarSyncUser(SSXMLLibUtil::dictionaryFromNodeArray(node)));
}

SugarSyncUser::SugarSyncUser(const SSXMLFoldedDictionary& folded)
    : username(textField(folded, "username")), nickname(textField(folded, "nickname")),
      workspaces(urlField(folded, "workspaces")), syncfolders(urlField(folded, "syncfolders")),
      deleted(urlField(folded, "deleted")), magicBriefcase(urlField(folded, "magicBriefcase")),
      webArchive(urlField(folded, "webArchive")), mobilePhotos(urlField(folded, "mobilePhotos")),
      receivedShares(urlField(folded, "receivedShares")), contacts(urlField(folded, "contacts")),
      albums(urlField(folded, "albums")), recentActivities(urlField(folded, "recentActivities")),
      publicLinks(urlField(folded, "publicLinks")), quota(quotaFrom(folded)),
      maximumPublicLinkSize(int64Field(folded, "maximumPublicLinkSize")) {}

std::string SugarSyncUser::description() const {
    return "SugarSyncUser\n=====================\nusername             :" + describedValue(username) +
           "\nnickname             :" + describedValue(nickname) +
           "\nworkspaces           :" + describedValue(workspaces) +
           "\nsyncfolders          :" + describedValue(syncfolders) +
           "\ndeleted              :" + describedValue(deleted) +
           "\nmagicBriefCase       :" + describedValue(magicBriefcase) +
           "\nwebArchive           :" + describedValue(webArchive) +
           "\nmobilePhotos         :" + describedValue(mobilePhotos) +
           "\nreceivedShares       :" + describedValue(receivedShares) +
           "\ncontacts             :" + describedValue(contacts) +
           "\nalbums               :" + describedValue(albums) +
           "\nrecentActivities     :" + describedValue(recentActivities) +
           "\npublicLinks          :" + describedValue(publicLinks) +
           "\nquota.limit          :" + std::to_string(quota ? quota->limit : -1) +
           "\nquota.usage          :" + std::to_string(quota ? quota->usage : -1) +
           "\nmaximumPublicLinkSize:" + std::to_string(maximumPublicLinkSize) + "\n==============";
}
