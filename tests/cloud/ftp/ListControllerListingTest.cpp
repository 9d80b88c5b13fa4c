/*
 * Tests how the folder browser turns listings into rows and how it behaves around them: size text,
 * a listing split into small pieces, titles and deeper locations, upload mode, a stopped server
 * and logout. It also covers pull-to-refresh timing, unreadable and over-long lines, names with
 * control characters, a very large listing and release during a download. The fixture logs in as
 * oddPassword. makeFile writes files of "x" on the server's disk, and line builds CRLF-ended
 * long-listing lines for setListing.
 */
#include "FTPScreenTestSupport.h"

#include "cloud/ftp/FTPStoredSettings.h"
#include "cloud/ftp/NetworkManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/TerminalText.h"
#include "platform/uikit/UIApplication.h"
#include "shared/CloudFile.h"

#include <filesystem>
#include <fstream>

namespace {

class ListControllerListingTest : public FTPScreenTest {
  protected:
    void SetUp() override {
        FTPScreenTest::SetUp();
        storeLogin(FTPTestServer::oddPassword);
    }
    void makeFile(const std::string& path, std::size_t size) {
        std::ofstream(server->root() + "/" + path) << std::string(size, 'x');
    }
    // type is the first character of the mode, such as "d" for a folder or "-" for a file; the
    // permissions, owner, group and date are fixed.
    static std::string line(const std::string& type, std::uint64_t size, const std::string& name) {
        return type + "rw-r--r--   1 owner    group    " + std::to_string(size) + " Jan 02 10:00 " + name +
               "\r\n";
    }
};

// A size moves to the next unit once it reaches a tenth of it: 104857 bytes is 102.4 KB, while
// 104858 is just over 0.1 of 1048576 and shows as "0.1 MB". 107374183 switches to GB the same way.
TEST(ListControllerSizeTextTest, SizesSwitchUnitsAtATenth) {
    const std::pair<std::uint64_t, std::string> cases[] = {
        {0, "0 bytes"},        {1, "1 byte"},        {2, "2 bytes"},     {1023, "1023 bytes"},
        {1024, "1 KB"},        {1075, "1 KB"},       {1126, "1 KB"},     {1127, "1.1 KB"},
        {2047, "2 KB"},        {104857, "102.4 KB"}, {104858, "0.1 MB"}, {107374182, "102.4 MB"},
        {107374183, "0.1 GB"}, {1073741824, "1 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ListController::stringForFileSize(bytes), text) << bytes;
}

// The third argument delivers the listing in 7-byte pieces, so lines arrive split across reads. Of
// the ten lines, "total", ".", ".." and ".hidden" give no row, and the link is listed with the
// folders. The final line, which has no CRLF, must still be read.
TEST_F(ListControllerListingTest, AListingInSevenBytePiecesShowsEveryEntryOnceInOrder) {
    const std::string listing =
        "total 3\r\n" + line("d", 0, ".") + line("d", 0, "..") + line("d", 0, "Music") +
        line("-", 1127, "B Song.MP3") + line("-", 5, ".hidden") +
        "lrwxrwxrwx   1 owner    group    3 Jan 02 10:00 shortcut -> Music\r\n" +
        line("-", 104858, "big.wav") + "-rw-r--r--   1 owner    group    1 Jan 02 10:00 last";
    server->setListing("/", listing, 7);
    auto browser = showBrowser();
    ASSERT_TRUE(browser);
    const auto shown = rows(*browser);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], "0: Music");
    EXPECT_EQ(shown[1], "0: shortcut");
    // The row shows the name lower-cased; the size follows it after two blanks.
    EXPECT_EQ(shown[2].substr(0, 13), "1: b song.mp3");
    EXPECT_NE(shown[2].find("  1.1 KB"), std::string::npos) << shown[2];
    EXPECT_NE(shown[3].find("  0.1 MB"), std::string::npos) << shown[3];
    // The last line came without a line end.
    EXPECT_NE(shown[4].find("1: last |"), std::string::npos) << shown[4];
    EXPECT_EQ(browser->status, "List succeeded");
}

// The root title is "tester"; a folder's title is its last path part. The folder's strUrl ends in
// "/", so adding "/Live/" gives "//Live/". The LIST request must still name "/Music/Live" once.
TEST_F(ListControllerListingTest, TitlesAndSubFolderWithDoubledSlashes) {
    std::filesystem::create_directories(server->root() + "/Music/Live");
    makeFile("Music/one.mp3", 10);
    auto browser = showBrowser();
    EXPECT_EQ(browser->title(), "tester");
    ASSERT_EQ(rows(*browser), (std::vector<std::string>{"0: Music"}));
    ASSERT_TRUE(driver.tapRow(0, 0));
    ASSERT_TRUE(untilQuiet());
    auto folder = topBrowser();
    ASSERT_NE(folder, browser);
    EXPECT_EQ(folder->strUrl, server->location() + "/Music/");
    EXPECT_EQ(folder->title(), "Music");
    const auto shown = rows(*folder);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "0: Live");
    // A deeper location holds "//" where the screens joined it; the folder listed is the same.
    auto deeper = std::make_shared<ListController>();
    deeper->strUrl = folder->strUrl + "/Live/";
    navigation->pushViewController(deeper, false);
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(deeper->title(), "Live");
    // requestTable lines read as user, command, path and reply code.
    EXPECT_EQ(requestTable().back(), "odd LIST /Music/Live 226");
}

// When files are waiting to upload, file rows are disabled and tapping one brings up no alert.
// Folder rows still open a child browser, which carries the same upload list.
TEST_F(ListControllerListingTest, UploadModeMakesFileRowsInert) {
    std::filesystem::create_directories(server->root() + "/Music");
    makeFile("one.mp3", 1);
    auto browser = showBrowser({documents() + "/a.mp3"});
    auto cell = std::dynamic_pointer_cast<CloudFile>(
        browser->cellForRowAtIndexPath(*browser->tableView, IndexPath{0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->userInteractionEnabled);
    EXPECT_FALSE(cell->title->enabled);
    EXPECT_TRUE(browser->uploadButton->enabled);
    ASSERT_TRUE(driver.tapRow(1, 0));
    EXPECT_TRUE(UIApplication::sharedApplication().visibleAlertViews().empty());
    // Folder rows still open, in upload mode too.
    ASSERT_TRUE(driver.tapRow(0, 0));
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(topBrowser()->arrUploadFiles, browser->arrUploadFiles);
}

// After one folder is pushed, the server is stopped and a refresh fails. The alert appears,
// navigation returns to the root browser and the stored success flag is cleared.
TEST_F(ListControllerListingTest, AStoppedServerGivesTheAlertAndPops) {
    std::filesystem::create_directories(server->root() + "/Music");
    auto browser = showBrowser();
    ASSERT_TRUE(driver.tapRow(0, 0));
    ASSERT_TRUE(untilQuiet());
    ASSERT_NE(topBrowser(), browser);
    server->stop();
    ASSERT_TRUE(driver.pullToRefresh());
    ASSERT_TRUE(until([&] { return alertTitle() == "Server is not Reachable"; }));
    EXPECT_EQ(navigation->topViewController(), browser);
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(FTPSettingKey::success));
}

// Logout clears the stored host and password at once but leaves the rows already shown.
TEST_F(ListControllerListingTest, LogoutForgetsTheServerAndKeepsTheRows) {
    makeFile("one.mp3", 1);
    auto browser = showBrowser();
    ASSERT_TRUE(driver.tap("ftp.logoutButton"));
    EXPECT_EQ(rows(*browser).size(), 1u);
    EXPECT_EQ(storedFTPHost(), "");
    EXPECT_EQ(storedFTPCredentials().password, "");
}

// _reloading stays set for about 0.75 seconds of test time after the pull, then the header stops
// and the new file is listed.
TEST_F(ListControllerListingTest, PullToRefreshEndsThreeQuartersOfASecondLater) {
    auto browser = showBrowser();
    makeFile("new.mp3", 1);
    ASSERT_TRUE(driver.pullToRefresh());
    EXPECT_TRUE(browser->_reloading);
    const double pulled = time.now();
    ASSERT_TRUE(until([&] { return !browser->_reloading; }));
    EXPECT_NEAR(time.now() - pulled, 0.75, 0.05);
    EXPECT_FALSE(browser->refreshHeaderView->isRefreshing());
    EXPECT_EQ(rows(*browser).size(), 1u);
}

// One unreadable line between two folders is skipped. It is told once on the console with its
// count and text, and no alert is shown.
TEST_F(ListControllerListingTest, GarbageIsPassedOverAndToldOnTheConsole) {
    server->setListing("/",
                       line("d", 0, "Before") + "this is not a listing line\r\n" + line("d", 0, "After"));
    auto browser = showBrowser();
    EXPECT_EQ(browser->status, "List succeeded");
    EXPECT_EQ(rows(*browser), (std::vector<std::string>{"0: Before", "0: After"}));
    EXPECT_TRUE(console.contains("FTP listing of " + server->location() +
                                 ": 1 line could not be read, the first \"this is not a listing line\""));
    EXPECT_EQ(driver.alert(), nullptr);
    EXPECT_EQ(topBrowser(), browser);
}

// A 20000-character line makes the whole listing rejected, not just passed over. Even the "Before"
// row that came first is dropped, and the browser stays on top with an alert.
TEST_F(ListControllerListingTest, BytesThatAreNoListingTakeTheParseFailedRoadTold) {
    server->setListing("/",
                       line("d", 0, "Before") + std::string(20000, 'x') + "\r\n" + line("d", 0, "After"));
    auto browser = showBrowser();
    EXPECT_EQ(browser->status, "Listing parse failed");
    EXPECT_EQ(alertTitle(), "Listing not Read");
    EXPECT_EQ(driver.alert()->message,
              "The listing could not be read: it holds a line longer than any listing line");
    EXPECT_TRUE(rows(*browser).empty()) << "the rows before it are not the folder";
    EXPECT_EQ(topBrowser(), browser);
}

// Of the five lines only three become rows. The screen must hold no raw ESC byte, only the escaped
// form of the lower-cased name. The second half refreshes to 20000 entries and waits until every
// one is in arrDictFiles.
TEST_F(ListControllerListingTest, HostileNamesShowEscapedAndManyEntriesList) {
    server->setListing("/", line("-", 1, "a/b") + line("d", 0, "..") + line("d", 0, "../x") +
                                line("-", 2, "bell\x1b[2Jring") + line("-", 3, std::string(300, 'n')));
    auto browser = showBrowser();
    const auto shown = rows(*browser);
    ASSERT_EQ(shown.size(), 3u);
    const std::string screen = driver.screenText();
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_NE(screen.find(escapeControlCharacters("bell\x1b[2jring")), std::string::npos) << screen;

    std::string many;
    for (int index = 0; index < 20000; ++index)
        many += line("-", 1, "file" + std::to_string(index));
    server->setListing("/", many);
    ASSERT_TRUE(driver.pullToRefresh());
    ASSERT_TRUE(until([&] { return browser->arrDictFiles.size() == 20000; }));
}

// The server holds its USER reply, so the download is still waiting at login when every reference
// to the browser is dropped. The browser must then be destroyed and the network operation count
// must fall to 0. No regular file may remain in documents; the USER reply is released at the end
// so the server is free again.
TEST_F(ListControllerListingTest, ReleasedWhileADownloadRunsItStopsAndKeepsNothing) {
    makeFile("take.mp3", 10);
    auto browser = showBrowser();
    // Held at the login, so the download is still running when the screen goes.
    server->holdAnswer("USER");
    ASSERT_TRUE(driver.tapRow(1, 0));
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(browser->isDownloadingFile);
    ASSERT_EQ(NetworkManager::sharedInstance().networkOperationCount(), 1u);
    const std::weak_ptr<ListController> released = browser;
    root->dismissViewControllerAnimated(false);
    navigation.reset();
    browser.reset();
    driver.settle();
    ASSERT_TRUE(released.expired());
    EXPECT_EQ(NetworkManager::sharedInstance().networkOperationCount(), 0u) << "stopped, not left running";
    for (const auto& item : std::filesystem::recursive_directory_iterator(documents()))
        EXPECT_FALSE(item.is_regular_file()) << item.path() << ": nothing of the download is left";
    server->answerNormally("USER");
}

} // namespace
