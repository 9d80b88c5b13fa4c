#include "cloud/sugarsync/SugarSyncCollection.h"
#include "cloud/sugarsync/SugarSyncCollectionFile.h"
#include "cloud/sugarsync/SugarSyncFile.h"
#include "cloud/sugarsync/SugarSyncFileVersion.h"
#include "cloud/sugarsync/SugarSyncFolder.h"
#include "cloud/sugarsync/SugarSyncModelFixtures.h"
#include "cloud/sugarsync/SugarSyncReceivedShare.h"
#include "cloud/sugarsync/SugarSyncUser.h"
#include "cloud/sugarsync/SugarSyncWorkspace.h"
#include "cloud/sugarsync/SugarSyncXMLFixtures.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace {

using namespace SugarSyncAnswers;

const URL service = URL::URLWithString("https://api.sugarsync.com");

std::shared_ptr<SugarSyncFile> fileWith(const std::string& elements) {
    return SugarSyncFile::initFromXMLContent(firstNode("<file>" + elements + "</file>", "/file"));
}

std::shared_ptr<SugarSyncCollection> collectionWith(const std::string& attributes,
                                                    const std::string& elements) {
    return SugarSyncCollection::initFromXMLContent(
        firstNode("<collection" + attributes + ">" + elements + "</collection>", "/collection"));
}

// The texts of the children of the body's root element, in order ("" for an empty one).
std::vector<std::string> childTexts(const std::string& body) {
    std::vector<std::string> texts;
    xmlDoc* document =
        xmlReadMemory(body.data(), static_cast<int>(body.size()), "", nullptr, XML_PARSE_NONET);
    if (!document) return texts;
    for (xmlNode* child = xmlDocGetRootElement(document)->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE) continue;
        xmlChar* content = xmlNodeGetContent(child);
        texts.push_back(reinterpret_cast<const char*>(content));
        xmlFree(content);
    }
    xmlFreeDoc(document);
    return texts;
}

TEST(SugarSyncModelReadingTest, TheUserAnswerIsRead) {
    const auto read = SugarSyncUser::initFromXMLContent(firstNode(user, "/user"));
    EXPECT_EQ(read->username, "jdoe@example.com");
    EXPECT_EQ(read->nickname, "jdoe");
    ASSERT_TRUE(read->magicBriefcase.has_value());
    EXPECT_EQ(read->magicBriefcase->absoluteString(), "https://api.sugarsync.com/folder/:sc:566494:2");
    EXPECT_EQ(read->contacts, std::nullopt);
    ASSERT_TRUE(read->quota.has_value());
    EXPECT_EQ(read->quota->limit, 2000000000);
    EXPECT_EQ(read->quota->usage, 38574093);
    EXPECT_EQ(read->maximumPublicLinkSize, 25);
}

TEST(SugarSyncModelReadingTest, FileFieldsFollowTheReadingRules) {
    struct Case {
        std::string elements;
        std::int64_t size;
        bool presentOnServer;
    };
    for (const Case& test : {Case{"<size>1024</size><presentOnServer>true</presentOnServer>", 1024, true},
                             Case{"<presentOnServer>TRUE</presentOnServer>", 0, false},
                             Case{"<size>big</size><presentOnServer>yes</presentOnServer>", 0, false},
                             Case{"<size>2.5</size>", 2, false}}) {
        const auto read = fileWith(test.elements);
        EXPECT_EQ(read->size, test.size) << test.elements;
        EXPECT_EQ(read->presentOnServer, test.presentOnServer) << test.elements;
    }
    const auto image = SugarSyncFile::initFromXMLContent(firstNode(file, "/file"));
    ASSERT_TRUE(image->image.has_value());
    EXPECT_EQ(image->image->height, 1200);
    EXPECT_EQ(image->image->width, 1600);
    EXPECT_EQ(image->image->rotation, 90);
    EXPECT_TRUE(image->publicLinkEnabled);
    EXPECT_EQ(fileWith("<image/>")->image, std::nullopt) << "an image element without children";
}

TEST(SugarSyncModelReadingTest, AFileFillsElevenValuesOrFourteenWithItsImage) {
    const auto recordingFile = SugarSyncFile::initFromXMLContent(firstNode(recording, "/file"));
    EXPECT_EQ(recordingFile->image, std::nullopt);
    const std::string resource = "https://api.sugarsync.com/file/:sc:566494:6552993_70000";
    EXPECT_EQ(childTexts(recordingFile->fillXMLTemplate(*SugarSyncXMLTemplate::updateFile(), service)),
              (std::vector<std::string>{
                  "17_11_2010_13_03_38.mp3", "/sc/566494/6552993_70000", "2010-11-17T13:03:38.000-08:00",
                  "https://api.sugarsync.com/folder/:sc:566494:2", "48000", "2010-11-17T13:04:00.000-08:00",
                  "audio/mpeg", "true", resource + "/data", resource + "/version", ""}));

    const auto imageFile = SugarSyncFile::initFromXMLContent(firstNode(file, "/file"));
    imageFile->displayName = "Renamed & <moved>.jpg";
    imageFile->publicLinkEnabled = false;
    const std::string body = imageFile->fillXMLTemplate(*SugarSyncXMLTemplate::updateFileImage(), service);
    const auto readBack = SugarSyncFile::initFromXMLContent(firstNode(body, "/file"));
    EXPECT_EQ(readBack->displayName, "Renamed & <moved>.jpg");
    EXPECT_FALSE(readBack->publicLinkEnabled);
    ASSERT_TRUE(readBack->image.has_value());
    EXPECT_EQ(readBack->image->height, 1200);
    EXPECT_EQ(readBack->image->width, 1600);
    EXPECT_EQ(readBack->image->rotation, 90);
    EXPECT_EQ(readBack->size, 1502167);
}

TEST(SugarSyncModelReadingTest, AFolderWithoutParentFillsEmptyText) {
    const auto read = SugarSyncFolder::initFromXMLContent(
        firstNode("<folder><displayName>Inbox</displayName><dsid>/sc/1/2</dsid></folder>", "/folder"));
    EXPECT_EQ(read->parent, std::nullopt);
    EXPECT_FALSE(read->sharingEnabled);
    EXPECT_EQ(childTexts(read->fillXMLTemplate(*SugarSyncXMLTemplate::updateFolder(), service)),
              (std::vector<std::string>{"Inbox", "/sc/1/2", "", "",
                                        "https://api.sugarsync.com/folder/:sc:1:2/contents?type=folder",
                                        "https://api.sugarsync.com/folder/:sc:1:2/contents?type=file",
                                        "https://api.sugarsync.com/folder/:sc:1:2/contents"}));
}

TEST(SugarSyncModelReadingTest, ResourceURLsEndInTheDsidWithColonsForSlashes) {
    const auto read = SugarSyncFolder::initFromXMLContent(firstNode(folder, "/folder"));
    EXPECT_EQ(read->resourceURL(service).lastPathComponent(), ":sc:566494:6552993_17248");
    EXPECT_EQ(SugarSyncWorkspace::initFromXMLContent(firstNode(workspace, "/workspace"))
                  ->resourceURL(service)
                  .absoluteString(),
              "https://api.sugarsync.com/workspace/:sc:566494:6552993_17004");
    EXPECT_EQ(fileWith("<dsid>/a/..</dsid>")->resourceURL(service).absoluteString(),
              "https://api.sugarsync.com/file/:a:..");
    EXPECT_EQ(fileWith("<dsid>..</dsid>")->resourceURL(service).absoluteString(),
              "https://api.sugarsync.com/file/%2E%2E");
}

TEST(SugarSyncModelReadingTest, CollectionTypesDecideTheIconId) {
    struct Case {
        std::string attributes;
        SugarSyncCollectionType type;
        std::int32_t iconId;
        std::string display;
    };
    for (const Case& test : {
             Case{" type=\"workspace\"", SugarSyncCollectionType::workspace, 7, "Workspace"},
             Case{" type=\"album\"", SugarSyncCollectionType::album, -1, "Album"},
             Case{" type=\"folder\"", SugarSyncCollectionType::folder, -1, "Folder"},
             Case{" type=\"syncFolder\"", SugarSyncCollectionType::syncFolder, -1, "SyncFolder"},
             Case{" type=\"SyncFolder\"", SugarSyncCollectionType::unknown, -1, "?"},
             Case{" type=\"share\"", SugarSyncCollectionType::unknown, -1, "?"},
             Case{"", SugarSyncCollectionType::unknown, -1, "?"},
         }) {
        const auto read = collectionWith(test.attributes, "<iconId>7</iconId>");
        EXPECT_EQ(read->type, test.type) << test.attributes;
        EXPECT_EQ(read->iconId, test.iconId) << test.attributes;
        EXPECT_EQ(SugarSyncCollection::stringForCollectionType(read->type), test.display) << test.attributes;
    }
    EXPECT_EQ(SugarSyncCollection::stringForCollectionType(static_cast<SugarSyncCollectionType>(9)), "?");
}

TEST(SugarSyncModelReadingTest, AVersionWithoutRefTakesItsDataFolder) {
    const auto read = SugarSyncFileVersion::initFromXMLContent(firstNode(fileVersion, "/fileVersion"));
    ASSERT_TRUE(read->ref.has_value());
    EXPECT_EQ(read->ref->absoluteString(),
              "https://api.sugarsync.com/file/:sc:566494:6552993_66025/version/6552993_3436/");
    const auto withRef = SugarSyncFileVersion::initFromXMLContent(firstNode(
        "<fileVersion><ref>https://h/v/1</ref><fileData>https://h/v/1/data</fileData></fileVersion>",
        "/fileVersion"));
    EXPECT_EQ(withRef->ref->absoluteString(), "https://h/v/1");
    EXPECT_EQ(SugarSyncFileVersion::initFromXMLContent(firstNode("<fileVersion/>", "/fileVersion"))->ref,
              std::nullopt);
}

TEST(SugarSyncModelReadingTest, SharePermissionsComeFromTheirElements) {
    const auto read = SugarSyncReceivedShare::initFromXMLContent(firstNode(receivedShare, "/receivedShare"));
    EXPECT_TRUE(read->permissionRead);
    EXPECT_FALSE(read->permissionWrite);
    const auto without =
        SugarSyncReceivedShare::initFromXMLContent(firstNode("<receivedShare/>", "/receivedShare"));
    EXPECT_FALSE(without->permissionRead);
}

// Names a hostile server might send arrive unchanged; what a name may do on disk is the browser's concern.
TEST(SugarSyncModelReadingTest, HostileNamesArriveAsTheyWereSent) {
    const std::string longName(300, 'n');
    struct Case {
        std::string xmlText;
        std::string name;
    };
    for (const Case& test : {
             Case{"../../etc/passwd", "../../etc/passwd"},
             Case{"..", ".."},
             Case{"a/b", "a/b"},
             Case{"tab\there&#10;line", "tab\there\nline"},
             Case{"del\x7f next\xc2\x85", "del\x7f next\xc2\x85"},
             Case{longName, longName},
             Case{"&lt;b&gt; &amp; ]]&gt;", "<b> & ]]>"},
         }) {
        const std::string xml =
            "<collectionContents><file><displayName>" + test.xmlText +
            "</displayName><ref>https://api.sugarsync.com/file/x</ref></file></collectionContents>";
        EXPECT_EQ(SugarSyncCollectionFile::initFromXMLContent(firstNode(xml, "/collectionContents/file"))
                      ->displayName,
                  test.name);
    }
    const auto escaped = queryText("<collectionContents><file><displayName>esc\x1b</displayName></file>"
                                   "</collectionContents>",
                                   "/collectionContents/file");
    for (const SSXMLNodeDictionary& node : escaped.value_or(std::vector<SSXMLNodeDictionary>{}))
        SugarSyncCollectionFile::initFromXMLContent(node)->description();
}

} // namespace
