#include "FTPScreenTestSupport.h"

#include "platform/uikit/UIAlertView.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A file is kept only at the size its listing gave: whatever the server answers to SIZE, and whatever it
// sends.
class ListControllerListedSizeTest : public FTPScreenTest {
  protected:
    void SetUp() override {
        FTPScreenTest::SetUp();
        storeLogin(FTPTestServer::writer);
    }
    void putOnServer(std::size_t bytes) {
        std::ofstream(server->root() + "/remote.mp3", std::ios::binary) << std::string(bytes, 'r');
    }
    static std::string listingLine(std::size_t bytes) {
        return "-rw-r--r--   1 owner    group    " + std::to_string(bytes) + " Jan 02 10:00 remote.mp3\r\n";
    }
    // Downloads the one file row; the alert told, "" when none.
    std::string downloadTheFile() {
        EXPECT_TRUE(driver.tapRow(1, 0));
        EXPECT_TRUE(driver.tapAlertButton("Yes"));
        EXPECT_TRUE(untilQuiet());
        auto alert = driver.alert();
        return alert && alert->message ? *alert->message : "";
    }
    std::vector<std::string> sizeReplies() const {
        std::vector<std::string> replies;
        for (const auto& request : server->requests())
            if (request.command == "SIZE") replies.push_back(request.reply);
        return replies;
    }
    bool kept() const { return fs::exists(documents() + "/remote.mp3"); }
};

TEST_F(ListControllerListedSizeTest, AFileSentShortOrLongOfItsListedSizeIsNotKeptWhenSizeIsRefused) {
    struct Case {
        std::size_t sent;
        std::string told;
    };
    const Case cases[] = {
        {8518, "Could not download remote.mp3: 8518 bytes arrived of the 17037 the server declared"},
        {25000, "Could not download remote.mp3: 25000 bytes arrived of the 17037 the server declared"},
    };
    server->answerWith("SIZE", "502 Command not implemented.");
    server->setListing("/", listingLine(17037));
    for (const auto& [sent, told] : cases) {
        putOnServer(sent);
        auto browser = showBrowser();
        EXPECT_EQ(downloadTheFile(), told);
        EXPECT_FALSE(kept()) << sent;
        EXPECT_EQ(browser->networkOperation, ListController::list);
        ASSERT_TRUE(driver.tapAlertButton("Ok"));
    }
    EXPECT_EQ(sizeReplies(), (std::vector<std::string>{"502", "502"}));
}

TEST_F(ListControllerListedSizeTest, AFileOfItsListedSizeIsKeptWhenSizeIsRefused) {
    server->answerWith("SIZE", "502 Command not implemented.");
    putOnServer(17037);
    showBrowser();
    EXPECT_EQ(downloadTheFile(), "");
    ASSERT_TRUE(kept());
    EXPECT_EQ(fs::file_size(documents() + "/remote.mp3"), 17037u);
}

TEST_F(ListControllerListedSizeTest, AFileChangedSinceItWasListedIsRefusedUntilListedAgain) {
    putOnServer(17037);
    auto browser = showBrowser();
    putOnServer(20000);
    EXPECT_EQ(downloadTheFile(),
              "Could not download remote.mp3: 20000 bytes arrived of the 17037 the server declared");
    EXPECT_FALSE(kept());
    ASSERT_TRUE(driver.tapAlertButton("Ok"));

    ASSERT_TRUE(driver.pullToRefresh());
    ASSERT_TRUE(untilQuiet());
    ASSERT_EQ(rows(*browser).size(), 1u);
    const std::string row = rows(*browser).front();
    EXPECT_EQ(row.substr(row.size() - ListController::stringForFileSize(20000).size()),
              ListController::stringForFileSize(20000));
    EXPECT_EQ(downloadTheFile(), "");
    ASSERT_TRUE(kept());
    EXPECT_EQ(fs::file_size(documents() + "/remote.mp3"), 20000u);
}

TEST_F(ListControllerListedSizeTest, SizeAnsweredOtherThanListedRefusesTheFile) {
    // The server says the file has another size than its listing did, and sends that many bytes.
    server->answerWith("SIZE", "213 9000");
    server->setListing("/", listingLine(17037));
    putOnServer(9000);
    showBrowser();
    EXPECT_NE(downloadTheFile(), "");
    EXPECT_FALSE(kept());
}

} // namespace
