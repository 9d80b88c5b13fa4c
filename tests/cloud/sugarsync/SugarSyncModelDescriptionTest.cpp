#include "cloud/sugarsync/SugarSyncAlbum.h"
#include "cloud/sugarsync/SugarSyncCollection.h"
#include "cloud/sugarsync/SugarSyncCollectionFile.h"
#include "cloud/sugarsync/SugarSyncContact.h"
#include "cloud/sugarsync/SugarSyncFile.h"
#include "cloud/sugarsync/SugarSyncFileVersion.h"
#include "cloud/sugarsync/SugarSyncFolder.h"
#include "cloud/sugarsync/SugarSyncModelFixtures.h"
#include "cloud/sugarsync/SugarSyncReceivedShare.h"
#include "cloud/sugarsync/SugarSyncUser.h"
#include "cloud/sugarsync/SugarSyncWorkspace.h"
#include "cloud/sugarsync/SugarSyncXMLFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace SugarSyncAnswers;

TEST(SugarSyncModelDescriptionTest, UserWithAndWithoutQuota) {
    EXPECT_EQ(SugarSyncUser::initFromXMLContent(firstNode(user, "/user"))->description(),
              "SugarSyncUser\n=====================\n"
              "username             :jdoe@example.com\n"
              "nickname             :jdoe\n"
              "workspaces           :https://api.sugarsync.com/user/566494/workspaces/contents\n"
              "syncfolders          :https://api.sugarsync.com/user/566494/folders/contents\n"
              "deleted              :https://api.sugarsync.com/folder/:sc:566494:9\n"
              "magicBriefCase       :https://api.sugarsync.com/folder/:sc:566494:2\n"
              "webArchive           :https://api.sugarsync.com/folder/:sc:566494:1\n"
              "mobilePhotos         :https://api.sugarsync.com/folder/:sc:566494:3\n"
              "receivedShares       :https://api.sugarsync.com/user/566494/receivedShares/contents\n"
              "contacts             :(null)\n"
              "albums               :https://api.sugarsync.com/user/566494/albums/contents\n"
              "recentActivities     :https://api.sugarsync.com/user/566494/recentActivities/contents\n"
              "publicLinks          :https://api.sugarsync.com/user/566494/publicLinks/contents\n"
              "quota.limit          :2000000000\n"
              "quota.usage          :38574093\n"
              "maximumPublicLinkSize:25\n"
              "==============");
    const auto withoutQuota =
        SugarSyncUser::initFromXMLContent(firstNode("<user><username>u</username></user>", "/user"));
    EXPECT_EQ(withoutQuota->quota, std::nullopt);
    EXPECT_NE(withoutQuota->description().find("\nquota.limit          :-1\nquota.usage          :-1\n"),
              std::string::npos);
}

TEST(SugarSyncModelDescriptionTest, WorkspaceFolderAndAlbum) {
    EXPECT_EQ(
        SugarSyncWorkspace::initFromXMLContent(firstNode(workspace, "/workspace"))->description(),
        "SugarSyncWorkspace\n==============\n"
        "displayName :My-pc\n"
        "dsid        :/sc/566494/6552993_17004\n"
        "timeCreated :2011-11-23T16:31:32.000-08:00\n"
        "collections :https://api.sugarsync.com/workspace/:sc:566494:6552993_17004/contents?type=folder\n"
        "files       :https://api.sugarsync.com/workspace/:sc:566494:6552993_17004/contents?type=file\n"
        "contents    :https://api.sugarsync.com/workspace/:sc:566494:6552993_17004/contents\n"
        "iconId      :6\n"
        "==============");
    EXPECT_EQ(SugarSyncFolder::initFromXMLContent(firstNode(folder, "/folder"))->description(),
              "SugarSyncFolder\n==============\n"
              "displayName :100A\n"
              "dsid        :/sc/566494/6552993_17248\n"
              "timeCreated :2011-11-23T16:36:48.000-08:00\n"
              "collections :https://api.sugarsync.com/folder/:sc:566494:6552993_17248/contents?type=folder\n"
              "files       :https://api.sugarsync.com/folder/:sc:566494:6552993_17248/contents?type=file\n"
              "contents    :https://api.sugarsync.com/folder/:sc:566494:6552993_17248/contents\n"
              "sharing     :true\n"
              "==============");
    EXPECT_EQ(SugarSyncAlbum::initFromXMLContent(firstNode(album, "/album"))->description(),
              "SugarSyncAlbum\n==============\n"
              "displayName :Vacation\n"
              "dsid        :/sc/566494/6552993_3000\n"
              "contents    :https://api.sugarsync.com/album/:sc:566494:6552993_3000/contents\n"
              "files       :https://api.sugarsync.com/album/:sc:566494:6552993_3000/contents?type=file\n"
              "==============");
}

TEST(SugarSyncModelDescriptionTest, FileWithAndWithoutImageAndFileVersion) {
    EXPECT_EQ(SugarSyncFile::initFromXMLContent(firstNode(file, "/file"))->description(),
              "SugarSyncFile\n==============\n"
              "displayName :PineCreek5_120411.jpg\n"
              "dsid        :/sc/566494/6552993_66025\n"
              "parent      :https://api.sugarsync.com/folder/:sc:566494:5\n"
              "mediaType   :image/jpeg\n"
              "size        :1502167\n"
              "timeCreated :2011-12-05T08:05:21.000-08:00\n"
              "lastModified:2011-12-04T09:26:42.000-08:00\n"
              "fileData    :https://api.sugarsync.com/file/:sc:566494:6552993_66025/data\n"
              "versions    :https://api.sugarsync.com/file/:sc:566494:6552993_66025/version\n"
              "onServer    :YES\n"
              "isPublic    :YES\n"
              "publicLink  :https://www.sugarsync.com/pf/D6552993_66025\n"
              "image       :height:1200 width:1600 rotation:90\n"
              "==============");
    EXPECT_EQ(SugarSyncFile::initFromXMLContent(firstNode(recording, "/file"))->description(),
              "SugarSyncFile\n==============\n"
              "displayName :17_11_2010_13_03_38.mp3\n"
              "dsid        :/sc/566494/6552993_70000\n"
              "parent      :https://api.sugarsync.com/folder/:sc:566494:2\n"
              "mediaType   :audio/mpeg\n"
              "size        :48000\n"
              "timeCreated :2010-11-17T13:03:38.000-08:00\n"
              "lastModified:2010-11-17T13:04:00.000-08:00\n"
              "fileData    :https://api.sugarsync.com/file/:sc:566494:6552993_70000/data\n"
              "versions    :https://api.sugarsync.com/file/:sc:566494:6552993_70000/version\n"
              "onServer    :YES\n"
              "isPublic    :NO\n"
              "publicLink  :(null)\n"
              "==============");
    EXPECT_EQ(
        SugarSyncFileVersion::initFromXMLContent(firstNode(fileVersion, "/fileVersion"))->description(),
        "SugarSyncFileVersion\n==============\n"
        "ref         :https://api.sugarsync.com/file/:sc:566494:6552993_66025/version/6552993_3436/\n"
        "mediaType   :image/jpeg\n"
        "lastModified:2011-12-04T09:26:42.000-08:00\n"
        "size        :1502167\n"
        "fileData    :https://api.sugarsync.com/file/:sc:566494:6552993_66025/version/6552993_3436/data\n"
        "onServer    :YES\n"
        "==============");
}

TEST(SugarSyncModelDescriptionTest, ListingEntries) {
    const auto collections = queryText(folderContents, "/collectionContents/collection");
    ASSERT_TRUE(collections && collections->size() == 2);
    EXPECT_EQ(SugarSyncCollection::initFromXMLContent((*collections)[0])->description(),
              "SugarSyncCollection (Folder)\n==============\n"
              "displayName :Sample Documents\n"
              "ref         :https://api.sugarsync.com/folder/:sc:566494:5556\n"
              "contents    :https://api.sugarsync.com/folder/:sc:566494:5556/contents\n"
              "==============");
    EXPECT_EQ(SugarSyncCollection::initFromXMLContent((*collections)[1])->description(),
              "SugarSyncCollection (Workspace)\n==============\n"
              "displayName :My-pc\n"
              "ref         :https://api.sugarsync.com/workspace/:sc:566494:17004\n"
              "contents    :https://api.sugarsync.com/workspace/:sc:566494:17004/contents\n"
              "iconId      :7\n"
              "==============");
    EXPECT_EQ(
        SugarSyncCollectionFile::initFromXMLContent(firstNode(folderContents, "/collectionContents/file"))
            ->description(),
        "SugarSyncCollectionFile\n==============\n"
        "displayName :notes.mp3\n"
        "ref         :https://api.sugarsync.com/file/:sc:566494:6552993_66025\n"
        "mediaType   :audio/mpeg\n"
        "lastModified:2011-12-04T09:26:42.000-08:00\n"
        "size        :1024\n"
        "fileData    :https://api.sugarsync.com/file/:sc:566494:6552993_66025/data\n"
        "onServer    :YES\n"
        "==============");
}

TEST(SugarSyncModelDescriptionTest, ReceivedShareAndContact) {
    EXPECT_EQ(
        SugarSyncReceivedShare::initFromXMLContent(firstNode(receivedShare, "/receivedShare"))->description(),
        "SugarSyncReceivedShare\n==============\n"
        "displayName  :Team\n"
        "timeReceived :2011-12-01T10:00:00.000-08:00\n"
        "sharedFolder :https://api.sugarsync.com/folder/:sc:777:1\n"
        "canRead      :YES\n"
        "canWrite     :NO\n"
        "owner        :https://api.sugarsync.com/contact/777\n"
        "==============");
    EXPECT_EQ(SugarSyncContact::initFromXMLContent(firstNode(contact, "/contact"))->description(),
              "SugarSyncContact\n==============\n"
              "primaryEmailAddress:ann@example.com\n"
              "firstName          :Ann\n"
              "lastName           :Lee\n"
              "==============");
}

} // namespace
