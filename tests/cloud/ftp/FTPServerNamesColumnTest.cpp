#include "FTPScreenTestSupport.h"

#include "platform/kits/ftp/TextEncoding.h"
#include "support/ServerNameTable.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

// The FTP column of the names table, against pyftpdlib serving names as the bytes on its disk.
class FTPServerNamesColumnTest : public FTPScreenTest, public testing::WithParamInterface<ServerNameCase> {
  protected:
    void SetUp() override {
        FTPScreenTest::SetUp();
        storeLogin(FTPTestServer::writer);
        const bool folder = isFolderStep(GetParam().step);
        const std::string ending = folder ? "" : ".mp3";
        switch (GetParam().name) {
        case ServerName::NotUTF8BesideLookAlike:
            actedOn = "caf\xE9" + ending;
            lookAlike = "caf\xC3\x88" + ending;
            break;
        case ServerName::NotUTF8Alone:
            actedOn = "caf\xE9" + ending;
            break;
        case ServerName::EscapedSlash:
            // FTP escapes nothing: the name holds "%2F" as it stands, and "sub/x" is another entry.
            actedOn = "sub%2Fx" + ending;
            lookAlike = "sub/x" + ending;
            break;
        }
        put(actedOn, actedOnInnerFile, actedOnContents);
        if (lookAlike) put(*lookAlike, lookAlikeInnerFile, lookAlikeContents);
        serverBefore = filesBeneath(server->root());
    }

    void put(const std::string& name, const std::string& inner, const std::string& contents) {
        putEntryForStep(GetParam().step, server->root() + "/" + name, inner, contents);
    }

    // The row of the listed entry whose bytes are the name.
    int rowOf(const std::vector<FTPListingEntry>& entries, const std::string& name) {
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (entries[row].nameBytes == name) return static_cast<int>(row);
        ADD_FAILURE() << "no row of the name";
        return -1;
    }

    std::string actedOn;
    std::optional<std::string> lookAlike;
    std::map<std::string, std::string> serverBefore;
};

TEST_P(FTPServerNamesColumnTest, ActsOnExactlyTheListedEntry) {
    auto browser = showBrowser();
    const std::string shown = textFromServerBytes(actedOn);
    switch (GetParam().step) {
    case NameStep::DownloadFile:
        ASSERT_TRUE(driver.tapRow(1, rowOf(browser->arrDictFiles, actedOn)));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        ASSERT_TRUE(untilQuiet());
        EXPECT_EQ(filesBeneath(documents()), (std::map<std::string, std::string>{{shown, actedOnContents}}));
        EXPECT_EQ(filesBeneath(server->root()), serverBefore);
        break;
    case NameStep::DeleteFile:
    case NameStep::DeleteFolder: {
        const int section = GetParam().step == NameStep::DeleteFile ? 1 : 0;
        ASSERT_TRUE(driver.swipeRow(
            section, rowOf(section == 1 ? browser->arrDictFiles : browser->arrDictFolder, actedOn)));
        ASSERT_TRUE(driver.chooseMenuItem("Delete"));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        ASSERT_TRUE(untilQuiet());
        EXPECT_FALSE(fs::exists(server->root() + "/" + actedOn));
        auto left = serverBefore;
        std::erase_if(left, [](const auto& file) { return file.second == actedOnContents; });
        EXPECT_EQ(filesBeneath(server->root()), left) << "the look-alike stays as it was";
        break;
    }
    case NameStep::DownloadTree:
        ASSERT_TRUE(driver.tap("ftp.editButton"));
        ASSERT_TRUE(driver.tapRow(0, rowOf(browser->arrDictFolder, actedOn)));
        ASSERT_TRUE(driver.tap("ftp.downloadButton"));
        ASSERT_TRUE(untilQuiet());
        EXPECT_EQ(filesBeneath(documents()),
                  (std::map<std::string, std::string>{{shown + "/" + actedOnInnerFile, actedOnContents}}));
        EXPECT_EQ(filesBeneath(server->root()), serverBefore);
        break;
    case NameStep::OpenFolder: {
        ASSERT_TRUE(driver.tapRow(0, rowOf(browser->arrDictFolder, actedOn)));
        ASSERT_TRUE(untilQuiet());
        auto folder = topBrowser();
        ASSERT_TRUE(folder);
        ASSERT_NE(folder, browser);
        EXPECT_EQ(folder->title(), shown);
        ASSERT_EQ(folder->arrDictFiles.size(), 1u);
        EXPECT_EQ(folder->arrDictFiles[0].nameBytes, actedOnInnerFile);
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FTPServerNamesColumnTest, testing::ValuesIn(serverNameTable()),
                         ServerNameCaseName());

} // namespace
