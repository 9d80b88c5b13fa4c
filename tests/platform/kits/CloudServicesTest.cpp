#include "platform/kits/CloudServices.h"
#include "support/cloud/CloudFakeCatalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The cloud sheet's tags and the older list's rows, texts and images, service by service.
TEST(CloudServicesTest, SheetTagsAndListRows) {
    const struct {
        CloudService service;
        std::optional<int> sheetTag;
        int listRow;
        const char* listTitle;
        const char* icon;
        const char* name;
    } cases[] = {
        {CloudService::box, 0, 3, "Box.Net", "Box", "Box"},
        {CloudService::dropbox, 1, 0, "Dropbox", "Dropbox", "Dropbox"},
        {CloudService::googleDrive, 2, 4, "Google Drive", "GoogleDrive", "Google Drive"},
        {CloudService::oneDrive, 7, 2, "OneDrive", "OneDrive", "OneDrive"},
        {CloudService::sugarSync, 6, 1, "SugarSync", "SugarSync", "SugarSync"},
        {CloudService::webDAV, std::nullopt, 6, "WebDav Server", "WebDav", "WebDAV"},
        {CloudService::ftp, std::nullopt, 5, "FTP Server", "FTP", "FTP"},
    };
    for (const auto& expected : cases) {
        const auto& row = cloudServiceRow(expected.service);
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(row.sheetTag, expected.sheetTag);
        EXPECT_EQ(row.listRow, expected.listRow);
        EXPECT_EQ(row.listTitle, expected.listTitle);
        EXPECT_EQ(row.icon, expected.icon);
        EXPECT_EQ(row.name, expected.name);
        if (expected.sheetTag) {
            EXPECT_EQ(cloudServiceWithSheetTag(*expected.sheetTag), expected.service);
        }
        EXPECT_EQ(cloudServiceAtListRow(expected.listRow), expected.service);
    }
    EXPECT_EQ(documentPickerSheetTag, 4);
    for (const int tag : {3, 4, 5, 8, -1})
        EXPECT_FALSE(cloudServiceWithSheetTag(tag)) << tag;
    EXPECT_FALSE(cloudServiceAtListRow(7));
}

// Each fake is the service's of the same name, and every setting it hands out is one of that service's.
TEST(CloudServicesTest, FakesFollowTheTable) {
    std::set<std::string> names;
    for (const auto& entry : cloudFakeCatalogue()) {
        const auto& row = cloudServiceRow(entry.service);
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.name, row.fakeName);
        EXPECT_TRUE(names.insert(entry.name).second);
        const auto fake = entry.start();
        for (const auto& [key, value] : fake->settings()) {
            bool ownPrefix = false;
            for (const auto prefix : row.settingPrefixes)
                ownPrefix = ownPrefix || (!prefix.empty() && key.starts_with(prefix));
            EXPECT_TRUE(ownPrefix) << key;
        }
    }
    // Every hosted service has its fake; the servers the user names are tested against real ones.
    for (const auto& row : cloudServices)
        EXPECT_EQ(names.count(std::string(row.fakeName)), row.fakeName.empty() ? 0u : 1u);
}

} // namespace
