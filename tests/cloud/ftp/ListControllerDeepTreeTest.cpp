#include "FTPScreenTestSupport.h"

#include "support/TemporaryFolder.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Tree roads on a server whose folders nest deeper than the screens go.
class ListControllerDeepTreeTest : public FTPScreenTest {
  protected:
    void SetUp() override {
        FTPScreenTest::SetUp();
        storeLogin(FTPTestServer::writer);
    }
    // "Deep" with levels folders in a chain (Deep itself the first), the last holding a file.
    std::string makeChain(int levels) {
        std::string path = server->root() + "/Deep";
        for (int level = 1; level < levels; ++level)
            path += "/d";
        fs::create_directories(path);
        writeTextFile(path + "/bottom.mp3", "bottom");
        return path;
    }
    int listings() {
        int count = 0;
        for (const auto& request : server->requests())
            count += request.command == "LIST";
        return count;
    }
    void chooseDeepFolder(const std::string& button) {
        ASSERT_TRUE(driver.tap("ftp.editButton"));
        ASSERT_TRUE(driver.tapRow(0, 0));
        server->forgetRequests();
        ASSERT_TRUE(driver.tap(button));
    }
};

TEST_F(ListControllerDeepTreeTest, ADownloadStopsBelowSixtyFourLevelsAndLeavesNoFolders) {
    makeChain(70);
    auto browser = showBrowser();
    chooseDeepFolder("ftp.downloadButton");
    ASSERT_TRUE(untilQuiet());
    ASSERT_TRUE(until([&] { return alertTitle() == "Error"; }));
    EXPECT_EQ(driver.alert()->message, "Could not download Deep: it holds folders more than 64 levels deep");
    EXPECT_EQ(listings(), ListController::deepestTreeLevel);
    EXPECT_FALSE(fs::exists(documents() + "/Deep"));
    EXPECT_EQ(browser->networkOperation, ListController::list);
}

TEST_F(ListControllerDeepTreeTest, ATreeOfSixtyFourLevelsArrivesWhole) {
    makeChain(ListController::deepestTreeLevel);
    showBrowser();
    chooseDeepFolder("ftp.downloadButton");
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(driver.alert(), nullptr);
    std::string local = documents() + "/Deep";
    for (int level = 1; level < ListController::deepestTreeLevel; ++level)
        local += "/d";
    EXPECT_EQ(readTextFile(local + "/bottom.mp3"), "bottom");
}

TEST_F(ListControllerDeepTreeTest, ADeletionStopsBelowSixtyFourLevels) {
    const std::string bottom = makeChain(70);
    auto browser = showBrowser();
    chooseDeepFolder("ftp.deleteButton");
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(alertTitle(), "Folder too deep");
    EXPECT_EQ(driver.alert()->message,
              "\"Deep\" holds folders more than 64 levels deep; it was not deleted completely.");
    EXPECT_TRUE(fs::exists(bottom + "/bottom.mp3"));
    // The chain's levels, then the shown folder once more.
    EXPECT_EQ(listings(), ListController::deepestTreeLevel + 1);
    EXPECT_TRUE(console.contains("Not deleted from the server: Deep"));
    EXPECT_EQ(browser->networkOperation, ListController::list);
}

} // namespace
