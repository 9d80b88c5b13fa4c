#include "platform/kits/onedrive/ODItem.h"
#include "platform/kits/onedrive/ODPermission.h"

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::json;

TEST(ODItemTest, AServiceItemIsReadWithEveryMember) {
    const auto item = ODItem::fromJSON(Json::parse(R"({
        "id": "A1!2", "name": "take.mp3", "size": 1572864, "eTag": "\"{A1},3\"", "cTag": "\"c:{A1},3\"",
        "webUrl": "https://example/take", "file": {"mimeType": "audio/mpeg"},
        "fileSystemInfo": {"lastModifiedDateTime": "2024-03-01T12:30:05.123+01:00"},
        "parentReference": {"driveId": "d", "id": "P", "path": "/drive/root:/Music"},
        "thumbnails": [{"id": "0", "small": {"url": "https://example/t"}}]})"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, "A1!2");
    EXPECT_EQ(item->name, "take.mp3");
    EXPECT_EQ(item->size, 1572864);
    EXPECT_EQ(item->eTag, "\"{A1},3\"");
    EXPECT_EQ(item->cTag, "\"c:{A1},3\"");
    ASSERT_TRUE(item->file);
    EXPECT_EQ(item->file->mimeType, "audio/mpeg");
    EXPECT_FALSE(item->folder);
    ASSERT_TRUE(item->lastModifiedDateTime);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*item->lastModifiedDateTime), 1709292605); // 11:30:05 UTC
    EXPECT_EQ(item->parentReference->path, "/drive/root:/Music");
}

TEST(ODItemTest, WrongTypesLeaveMembersEmptyAndAnItemNeedsAnID) {
    struct Case {
        std::string json;
        bool read;
    };
    for (const auto& testCase : {
             Case{R"({"id": "X", "name": 7, "size": "big", "folder": [], "file": "yes",
                     "fileSystemInfo": {"lastModifiedDateTime": "yesterday"}, "parentReference": "up"})",
                  true},
             Case{R"({"id": "X", "size": -1, "folder": {"childCount": "many"}})", true},
             Case{R"({"id": "X", "size": 18446744073709551615})", true},
             Case{R"({"id": 5, "name": "n"})", false},
             Case{R"({"id": "", "name": "n"})", false},
             Case{R"({"name": "n"})", false},
             Case{R"(["id", "X"])", false},
             Case{R"("X")", false},
         }) {
        SCOPED_TRACE(testCase.json);
        const auto item = ODItem::fromJSON(Json::parse(testCase.json));
        ASSERT_EQ(item.has_value(), testCase.read);
        if (!item) continue;
        EXPECT_FALSE(item->name);
        EXPECT_FALSE(item->file);
        EXPECT_FALSE(item->lastModifiedDateTime);
        EXPECT_FALSE(item->parentReference);
        if (item->size) {
            EXPECT_EQ(*item->size, -1);
        }
    }
}

TEST(ODItemTest, TimesAreReadInUTCWithOrWithoutFractionsAndOffsets) {
    struct Case {
        std::string text;
        std::optional<std::time_t> seconds;
    };
    for (const auto& testCase :
         {Case{"2024-03-01T12:30:05Z", 1709296205}, Case{"2024-03-01T12:30:05.5Z", 1709296205},
          Case{"2024-03-01T12:30:05-02:30", 1709305205}, Case{"2024-03-01", std::nullopt},
          Case{"2024-13-01T12:30:05Z", std::nullopt}, Case{"2024-03-01T12:30:05", std::nullopt},
          Case{"2024-03-01T12:30:05Zjunk", std::nullopt}}) {
        SCOPED_TRACE(testCase.text);
        const auto item =
            ODItem::fromJSON({{"id", "X"}, {"fileSystemInfo", {{"lastModifiedDateTime", testCase.text}}}});
        ASSERT_TRUE(item);
        ASSERT_EQ(item->lastModifiedDateTime.has_value(), testCase.seconds.has_value());
        if (testCase.seconds) {
            EXPECT_EQ(std::chrono::system_clock::to_time_t(*item->lastModifiedDateTime), *testCase.seconds);
        }
    }
}

TEST(ODItemTest, OnlyTheMembersSetAreWritten) {
    ODItem changes;
    EXPECT_EQ(changes.toJSON(), Json::object());
    changes.name = "a";
    EXPECT_EQ(changes.toJSON(), (Json{{"name", "a"}}));
    ODItem folder;
    folder.name = "New";
    folder.folder = ODItem::FolderFacet{};
    folder.conflictBehavior = "rename";
    EXPECT_EQ(
        folder.toJSON(),
        (Json{{"name", "New"}, {"folder", Json::object()}, {"@microsoft.graph.conflictBehavior", "rename"}}));
}

TEST(ODItemTest, APermissionGivesItsLink) {
    const auto permission = ODPermission::fromJSON(Json::parse(
        R"({"id": "p", "roles": ["write", 3], "link": {"type": "edit", "webUrl": "https://1drv.example/e"}})"));
    ASSERT_TRUE(permission && permission->link);
    EXPECT_EQ(permission->roles, std::vector<std::string>{"write"});
    EXPECT_EQ(permission->link->webUrl, "https://1drv.example/e");
    EXPECT_FALSE(ODPermission::fromJSON(Json::array()));
}

} // namespace
