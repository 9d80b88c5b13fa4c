#include "FTPScreenTestSupport.h"

#include "platform/kits/ListingLimit.h"
#include "support/HostileAnswerTable.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Tree roads on a server whose folder listings never end: the listing ends at the listing cap (lowered
// here), and so does the road that asked for it, told.
class ListControllerEndlessListingTest : public FTPScreenTest {
  protected:
    void SetUp() override {
        FTPScreenTest::SetUp();
        storeLogin(FTPTestServer::writer);
        fs::create_directories(server->root() + "/Big");
        writeTextFile(server->root() + "/Big/kept.mp3", "kept");
    }
    void chooseBigFolder(const std::string& button) {
        ASSERT_TRUE(driver.tap("ftp.editButton"));
        ASSERT_TRUE(driver.tapRow(0, 0));
        server->listWithoutEnd();
        ASSERT_TRUE(driver.tap(button));
    }
    std::string alertMessage() {
        auto alert = driver.alert();
        return alert ? alert->message.value_or("") : "";
    }

    HostileLimits limits;
};

TEST_F(ListControllerEndlessListingTest, ATreeDownloadEndsAtTheCapToldAndLeavesNothing) {
    auto browser = showBrowser();
    chooseBigFolder("ftp.downloadButton");
    ASSERT_TRUE(until([&] { return alertTitle() == "Error"; }));
    EXPECT_EQ(alertMessage(), "Could not download Big: The listing was ended at its limit: it went past " +
                                  std::to_string(HostileLimits::listingEntries) + " entries");
    EXPECT_FALSE(fs::exists(documents() + "/Big"));
    EXPECT_EQ(browser->networkOperation, ListController::list);
    EXPECT_FALSE(browser->isDownloadingFile);
    // The road is over: the screen takes its buttons again.
    server->answerNormally("LIST");
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(rows(*browser), std::vector<std::string>{"0: Big"});
}

TEST_F(ListControllerEndlessListingTest, ADeletionEndsAtTheCapToldAndDeletesNothing) {
    auto browser = showBrowser();
    chooseBigFolder("ftp.deleteButton");
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(until([&] { return alertTitle() == "Listing too long"; }));
    EXPECT_EQ(alertMessage(),
              "\"Big\" was not deleted completely. The listing was ended at its limit: it went "
              "past " +
                  std::to_string(HostileLimits::listingEntries) + " entries");
    server->answerNormally("LIST");
    ASSERT_TRUE(untilQuiet());
    EXPECT_TRUE(fs::exists(server->root() + "/Big/kept.mp3"));
    EXPECT_EQ(browser->networkOperation, ListController::list);
}

TEST_F(ListControllerEndlessListingTest, ABrowsedListingEndsAtTheCapShowingNoRows) {
    server->listWithoutEnd();
    auto browser = showBrowser();
    ASSERT_TRUE(until([&] { return alertTitle() == "Listing too long"; }));
    EXPECT_TRUE(rows(*browser).empty());
    EXPECT_EQ(browser->status, std::optional<std::string>("Listing too long"));
    EXPECT_TRUE(console.contains("ended: The listing was ended at its limit"));
}

TEST_F(ListControllerEndlessListingTest, LinesThatListNothingEndAtTheByteCap) {
    // Blank lines are read and list nothing: only the bytes count.
    server->setListing("/", std::string(HostileLimits::listingBytes + 4096, '\n'), 16384);
    auto browser = showBrowser();
    ASSERT_TRUE(until([&] { return alertTitle() == "Listing too long"; }));
    EXPECT_EQ(alertMessage(), "The listing was ended at its limit: it went past " +
                                  std::to_string(HostileLimits::listingBytes) + " bytes");
}

} // namespace
