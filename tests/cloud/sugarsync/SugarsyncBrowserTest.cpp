/*
 * Drives the SugarSync browser screens end to end against the fake service that
 * SugarsyncScreenTest provides. Each test seeds the fake with folders and files and shows the root
 * browser, sometimes with recordings to upload. It then taps toolbar buttons, rows and alert
 * buttons through the driver and checks the requests the fake recorded, the alerts shown and the
 * files left in the documents folder. SetUp signs in first, so every test starts with stored
 * credentials. The helpers turn the request log into upload steps, answer the download and
 * new-folder prompts, and snapshot the documents tree so a failed or refused download can be shown
 * to leave nothing behind.
 */
#include "cloud/sugarsync/SugarsyncScreenTestSupport.h"

#include "cloud/sugarsync/SugarsyncFilesVC.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "recording/FileSizeLimit.h"
#include "support/ConsoleCapture.h"
#include "support/LandingNameTable.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

class SugarsyncBrowserTest : public SugarsyncScreenTest {
  protected:
    // The base SetUp must run first so that `service` exists before the sign-in is stored and the
    // briefcase URL is read from it; every test then works inside that briefcase.
    void SetUp() override {
        SugarsyncScreenTest::SetUp();
        storeSignIn();
        briefcase = service->magicBriefcaseURL();
    }
    // Two recordings on disk, handed over as the home screen hands them.
    std::shared_ptr<UploadList> twoRecordings() {
        // The sizes differ on purpose (16 bytes against 70000), so the byte check in the upload
        // test can tell the two files apart and catch a swapped or truncated upload.
        writeTextFile(documents() + "/first.mp3", "first take bytes");
        writeTextFile(documents() + "/second.mp3", std::string(70000, 's'));
        auto list = std::make_shared<UploadList>();
        list->push_back(std::make_shared<File>(URL::fileURLWithPath(documents() + "/first.mp3")));
        list->push_back(std::make_shared<File>(URL::fileURLWithPath(documents() + "/second.mp3")));
        return list;
    }
    // Uploads by the fake's record: the createFile POSTs and data PUTs, in order.
    Lines transfers() {
        // Every other request is skipped, including sign-in, user lookup and listings, so the
        // result holds only the upload sequence in the order the server saw it.
        Lines lines;
        for (const auto& request : service->server().requests()) {
            if (request.method == "PUT" && request.path.ends_with("/data")) lines.push_back("PUT data");
            if (request.method == "POST" && request.body.find("<file>") != std::string::npos)
                lines.push_back("POST file " + request.path);
        }
        return lines;
    }
    std::string briefcasePath() const { return URL::URLWithString(briefcase).path(); }
    // Taps the file row of that name and answers the download question with "Yes".
    void download(const std::string& name) {
        // When the name is absent, std::find returns end, so `row` equals the size and the
        // ASSERT_LT below stops the helper before any tap.
        const auto titles = fileTitles();
        const auto row = std::find(titles.begin(), titles.end(), name) - titles.begin();
        ASSERT_LT(static_cast<std::size_t>(row), titles.size()) << name;
        // Section 1 holds the file rows; the folder rows sit in another section.
        ASSERT_TRUE(driver.tapRow(1, static_cast<int>(row)));
        ASSERT_TRUE(driver.alert());
        EXPECT_EQ(driver.alert()->message, "Download " + name + "?");
        // The request count is taken before "Yes" so the wait below needs at least one new
        // request. Without it, untilQuiet could return before the download had even started.
        const auto asked = service->server().requests().size();
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        ASSERT_TRUE(until([&] { return service->server().requests().size() > asked; }));
        ASSERT_TRUE(untilQuiet());
    }
    // Answers the new-folder prompt with the text and "OK".
    void addFolder(const std::string& name) {
        ASSERT_TRUE(driver.tap("sugarsync.addFolder"));
        const auto& shown = UIApplication::sharedApplication().visibleAlertViews();
        // Exactly one alert must be showing, so the text goes into the prompt and not into some
        // leftover alert.
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_EQ(shown.front()->title, "Add Folder");
        shown.front()->textFieldAtIndex(0)->text = name;
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        ASSERT_TRUE(untilQuiet());
    }
    std::set<std::string> dataFolderFiles() {
        std::set<std::string> names;
        // Full paths of every entry at any depth are taken, so comparing two snapshots catches a
        // file landing in a subfolder as well as in the top level.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(documents()))
            names.insert(entry.path().string());
        return names;
    }

    std::string briefcase;
    ConsoleCapture console;
};

TEST_F(SugarsyncBrowserTest, TheRootSignsInFetchesTheUserAndListsTheMagicBriefcase) {
    service->addFolder(briefcase, "Takes");
    service->addFile(briefcase, "song.mp3", "audio/mpeg", "bytes");
    showRoot();
    // The root browser's order is shown here: app authorization, access token, user lookup, then
    // the briefcase contents. The upload button stays disabled because no recordings were handed
    // over.
    EXPECT_EQ(takeRequests(), (Lines{"POST /app-authorization", "POST /authorization", "GET /user/566494",
                                     "GET " + briefcasePath() + "/contents"}));
    EXPECT_EQ(folderTitles(), Lines{"Takes"});
    EXPECT_EQ(fileTitles(), Lines{"song.mp3"});
    EXPECT_EQ(topBrowser()->title(), "SugarSync");
    EXPECT_FALSE(topBrowser()->uploadButton->enabled);
}

TEST_F(SugarsyncBrowserTest, SubtitlesDropTheZoneOffsetAndShowSizesInKilobytesOrMegabytes) {
    // In Auckland, 16:49 at -07:00 on Sep 25 is already Sep 26. Expecting "Sep 25" shows that the
    // date is kept as written and the offset is dropped, not converted to local time.
    ScopedEnvironmentVariable zone("TZ", "Pacific/Auckland");
    tzset();
    auto browser = std::make_shared<SugarsyncListVC>();
    browser->appDelegate = delegate;
    EXPECT_EQ(browser->dateText("2009-09-25T16:49:56.000-07:00"), "Modified: Sep 25, 2009");
    // An empty text, a date without a time and garbage all give an empty subtitle, the same as a
    // missing date.
    for (const auto& text : {"", "2009-09-25", "not a date at all!"})
        EXPECT_EQ(browser->dateText(std::string(text)), "") << text;
    EXPECT_EQ(browser->dateText(std::nullopt), "");
    EXPECT_EQ(SugarsyncBrowserVC::sizeText(1048576), "1.0 MB");
    // 1048575 bytes is one byte short of the MB threshold, so it shows in KB, and 1023.999 rounds
    // to "1024.0". Likewise 512 bytes is 512/1024 = 0.5 KB.
    EXPECT_EQ(SugarsyncBrowserVC::sizeText(1048575), "1024.0 KB");
    EXPECT_EQ(SugarsyncBrowserVC::sizeText(512), "0.5 KB");
    // These lines clear TZ and re-read it so later tests format dates in the default zone. They
    // still run when an EXPECT above fails, because EXPECT does not end the test.
    unsetenv("TZ");
    tzset();
}

TEST_F(SugarsyncBrowserTest, UploadModeLeavesFileRowsInertAndFoldersKeepTheList) {
    service->addFolder(briefcase, "Takes");
    service->addFile(briefcase, "song.mp3", "audio/mpeg", "bytes");
    auto root = showRoot(twoRecordings());
    EXPECT_TRUE(root->uploadButton->enabled);
    // In upload mode a file row is built with interaction off, so tapping it raises no download
    // question.
    auto cell = root->cellForRowAtIndexPath(*root->tblView, IndexPath{0, 1});
    EXPECT_FALSE(cell->userInteractionEnabled);
    (void)driver.tapRow(1, 0);
    EXPECT_FALSE(driver.alert());
    auto folder = openFolder("Takes");
    ASSERT_TRUE(std::dynamic_pointer_cast<SugarsyncFilesVC>(folder));
    EXPECT_EQ(folder->title(), "Takes");
    ASSERT_TRUE(folder->arrFilesToUpload);
    // The folder browser gets its own list holding the same paths, not the root's list object
    // itself.
    EXPECT_NE(folder->arrFilesToUpload, root->arrFilesToUpload);
    EXPECT_EQ(uploadPaths(*folder->arrFilesToUpload), uploadPaths(*root->arrFilesToUpload));
}

TEST_F(SugarsyncBrowserTest, TwoRecordingsGoUpOneAfterTheOtherWithTheirBytesAndTheBrowserCloses) {
    auto list = twoRecordings();
    // One as the home screen's File, one made from a path text.
    list->back() = std::make_shared<File>(URL::fileURLWithPath(list->back()->path()));
    showRoot(list);
    const std::string folderPath = briefcasePath();
    ASSERT_TRUE(driver.tap("sugarsync.upload"));
    ASSERT_TRUE(untilQuiet());
    // Each file gets its create POST and data PUT before the next file starts; this is the
    // one-after-the-other rule.
    EXPECT_EQ(transfers(),
              (Lines{"POST file " + folderPath, "PUT data", "POST file " + folderPath, "PUT data"}));
    EXPECT_TRUE(closed());
    service->addFile(briefcase, "marker", "x", "");
    std::vector<std::string> stored;
    for (const auto& request : service->server().requests())
        if (request.method == "PUT" && request.path.ends_with("/data"))
            stored.push_back(
                *service->storedBytes(service->baseURL() + request.path.substr(0, request.path.size() - 5)));
    EXPECT_EQ(stored, (Lines{"first take bytes", std::string(70000, 's')}));
    EXPECT_TRUE(alertViewTexts().empty());
}

TEST_F(SugarsyncBrowserTest, AFailedCreationIsSkippedAndNamedBeforeTheBrowserCloses) {
    showRoot(twoRecordings());
    // Only the next request fails with 500, which is the first file's creation. So the first file
    // gets no PUT, the second still goes up, and the alert names only first.mp3.
    service->server().answerNextRequestsWith(1, 500);
    ASSERT_TRUE(driver.tap("sugarsync.upload"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(transfers(),
              (Lines{"POST file " + briefcasePath(), "POST file " + briefcasePath(), "PUT data"}));
    EXPECT_EQ(alertViewTexts(), Lines{"Error / These files were not uploaded: first.mp3"});
    EXPECT_TRUE(closed());
}

TEST_F(SugarsyncBrowserTest, ASubFolderUploadGoesIntoThatFolder) {
    const std::string takes = service->addFolder(briefcase, "Takes");
    showRoot(twoRecordings());
    openFolder("Takes");
    ASSERT_TRUE(driver.tap("sugarsync.upload"));
    ASSERT_TRUE(untilQuiet());
    const std::string takesPath = URL::URLWithString(takes).path();
    EXPECT_EQ(transfers(),
              (Lines{"POST file " + takesPath, "PUT data", "POST file " + takesPath, "PUT data"}));
}

TEST_F(SugarsyncBrowserTest, ANewFolderNeedsANameAndIsListedAfterwards) {
    showRoot();
    takeRequests();
    // An empty name is refused locally. The prompt is replaced by an "Enter Folder Name" alert and
    // no request reaches the server, so that alert must be dismissed with "Ok" before trying
    // again.
    addFolder("");
    EXPECT_EQ(alertViewTexts(), Lines{"Add Folder / Enter Folder Name"});
    EXPECT_TRUE(takeRequests().empty());
    ASSERT_TRUE(driver.tapAlertButton("Ok"));
    addFolder("Interviews");
    EXPECT_EQ(folderTitles(), Lines{"Interviews"});
}

TEST_F(SugarsyncBrowserTest, LogoutForgetsTheUserSoTheNextOneNeverSeesTheirFolder) {
    service->addFolder(briefcase, "First user's folder");
    showRoot();
    ASSERT_EQ(folderTitles(), Lines{"First user's folder"});
    ASSERT_TRUE(driver.tap("sugarsync.logout"));
    EXPECT_EQ(alertViewTexts(), Lines{"Logged out / Your SugarSync account has been unlinke"});
    EXPECT_TRUE(closed());
    // The user name, the password, the refresh token and every token held by the client must all
    // be gone, with the expiry reset to 0. Otherwise the next user would be signed in as this one.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().stringForKey(SugarsyncLoginVC::userNameKey));
    EXPECT_FALSE(Keychain::shared().stringForAccount(SugarsyncLoginVC::passwordAccount));
    EXPECT_FALSE(Keychain::shared().stringForAccount("sugarSyncRefreshToken"));
    const auto& client = *delegate->sugarSyncClient;
    EXPECT_FALSE(client.refreshToken() || client.accessToken() || client.userResource() ||
                 client.sugarSyncUser());
    EXPECT_EQ(client.accessTokenExpiry(), 0);
}

TEST_F(SugarsyncBrowserTest, ADownloadNeverReplacesAFileAndAFailedOneLeavesNothing) {
    service->addFile(briefcase, "take.mp3", "audio/mpeg", "from the cloud");
    // A local take.mp3 already exists, so the download must pick another name: "take 1.mp3".
    writeTextFile(documents() + "/take.mp3", "mine");
    // With iCloud sync on, the downloaded file is also copied into the iCloud container under the
    // name it was written with.
    NSUserDefaults::standardUserDefaults().setBool(true, "iCloudSync");
    showRoot();
    download("take.mp3");
    EXPECT_EQ(readTextFile(documents() + "/take.mp3"), "mine");
    EXPECT_EQ(readTextFile(documents() + "/take 1.mp3"), "from the cloud");
    // The iCloud copy takes the name written.
    const std::string copy = ApplicationHome::iCloudContainerPath() + "/take 1.mp3";
    EXPECT_TRUE(until([&] { return std::filesystem::exists(copy); }));

    const auto before = dataFolderFiles();
    // The download request answers 500, so the snapshot comparison checks that no partial or
    // renamed file is left behind.
    service->server().answerNextRequestsWith(1, 500, "server trouble");
    download("take.mp3");
    EXPECT_EQ(dataFolderFiles(), before);
    EXPECT_EQ(readTextFile(documents() + "/take.mp3"), "mine");
    ASSERT_TRUE(until([&] { return driver.alert() && driver.alert()->alertTitle == "Error"; }));
    EXPECT_TRUE(driver.alert()->message.value_or("").starts_with("Could not download take.mp3: "))
        << driver.alert()->message.value_or("");
}

TEST_F(SugarsyncBrowserTest, ADownloadCutShortWithoutALengthIsNotKeptAndIsTold) {
    service->addFile(briefcase, "take.mp3", "audio/mpeg", std::string(343, 's'));
    showRoot();
    const auto before = dataFolderFiles();
    // The server sends 150 of the 343 bytes and then ends. The cut is reset right after so later
    // requests are answered in full.
    service->server().setCutWithoutLength(150);
    download("take.mp3");
    service->server().setCutWithoutLength(std::nullopt);
    ASSERT_TRUE(until([&] { return driver.alert() && driver.alert()->alertTitle == "Error"; }));
    EXPECT_EQ(driver.alert()->message.value_or(""),
              "Could not download take.mp3: 150 bytes arrived of the 343 the server declared");
    EXPECT_EQ(dataFolderFiles(), before);
}

// A full disk: the bytes arrive but cannot be saved; nothing is left and the alert says why.
TEST_F(SugarsyncBrowserTest, ADownloadOntoAFullDiskIsToldInAnAlert) {
    service->addFile(briefcase, "long.mp3", "audio/mpeg", std::string(40000, 'l'));
    showRoot();
    const auto before = dataFolderFiles();
    {
        // While this limit is in scope, writes past 20000 bytes fail, so the 40000-byte file
        // cannot be saved. The alert text is read after the scope ends and the limit is lifted.
        FileSizeLimit diskFull(20000);
        download("long.mp3");
        ASSERT_TRUE(until([&] { return driver.alert() && driver.alert()->alertTitle == "Error"; }));
    }
    EXPECT_EQ(driver.alert()->message, "Could not download long.mp3: Cannot save long.mp3: File too large");
    EXPECT_EQ(dataFolderFiles(), before);
}

TEST_F(SugarsyncBrowserTest, StopEndsARunningDownloadAndNothingLands) {
    service->addFile(briefcase, "take.mp3", "audio/mpeg", std::string(100000, 't'));
    showRoot();
    const auto before = dataFolderFiles();
    const auto titles = fileTitles();
    ASSERT_EQ(titles, Lines{"take.mp3"});
    ASSERT_TRUE(driver.tapRow(1, 0));
    // A server that does not answer: only Stop ends the wait.
    service->server().holdAnswers();
    const auto asked = service->server().requests().size();
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(until([&] { return service->server().requests().size() > asked; }));
    ASSERT_TRUE(driver.tap("sugarsync.stop"));
    EXPECT_TRUE(until([&] { return console.contains("Download failed: The transfer was cancelled"); }));
    // Answers are released after Stop so the fake does not stay blocked; the test waits for quiet
    // before checking that the browser closed and nothing was saved.
    service->server().releaseAnswers();
    ASSERT_TRUE(untilQuiet());
    EXPECT_TRUE(closed());
    EXPECT_EQ(dataFolderFiles(), before);
}

// A listing as the service would send it, of the entries given.
std::string listing(const std::string& entries) {
    // hasMore is false, so the browser treats this single answer as the whole listing.
    return "<collectionContents start=\"0\" hasMore=\"false\">" + entries + "</collectionContents>";
}

// Every entry gets the same size of 5 and the same timestamp, so only the name, ref and data URL
// vary between entries.
std::string fileEntry(const std::string& name, const std::string& ref, const std::string& data) {
    return "<file><displayName>" + name + "</displayName><ref>" + ref +
           "</ref><size>5</size>"
           "<lastModified>2009-09-25T16:49:56.000-07:00</lastModified><fileData>" +
           data + "</fileData></file>";
}

TEST_F(SugarsyncBrowserTest, HostileListingsShowEscapedAndNeverWriteOutsideTheFolder) {
    const std::string bytesFile = service->addFile(briefcase, "real.mp3", "audio/mpeg", "bytes");
    service->addFolder(briefcase, "hostile");
    showRoot();
    // Every hostile entry points at the same real file's data, so each download that is allowed
    // fetches "bytes" and only the landing name differs.
    const std::string data = bytesFile + "/data";
    std::string entries;
    // The landing table's names first: this test is the road's column of it.
    Lines names;
    for (const auto& name : landingNameTable())
        names.push_back(name.serverName);
    const int tableRows = static_cast<int>(names.size());
    // Three extra names follow the table: an empty one, one holding ESC, a C1 control and a line
    // feed, and one of 300 characters.
    for (const std::string& name : Lines{"", "esc\x1b[31m\xc2\x9b\nline", std::string(300, 'n')})
        names.push_back(name);
    for (const std::string& name : names)
        entries += fileEntry(name, bytesFile, data);
    entries += fileEntry("looks like a folder", service->baseURL() + "/folder/7", data);
    // Only the next request is answered with this listing, which is the hostile folder's contents
    // request made by openFolder.
    service->server().answerNextRequestsWith(1, 200, listing(entries));
    auto folder = openFolder("hostile");
    ASSERT_TRUE(folder);
    EXPECT_EQ(fileTitles().size(), names.size() + 1);
    EXPECT_TRUE(folderTitles().empty());
    const std::string screen = driver.screenText();
    // XML cannot carry ESC, so the name arrives without it; the C1 control and the line feed print escaped.
    EXPECT_NE(screen.find("esc[31m\\u009b\\nline"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("\xc2\x9b"), std::string::npos);

    const auto before = dataFolderFiles();
    // Each name that cannot be a file here is told in an alert, which is closed before the next row.
    std::set<int> refusedRows{tableRows, tableRows + 2};
    std::set<std::string> landed{"esc[31mline", "looks like a folder"};
    for (int row = 0; row < tableRows; ++row) {
        const auto& landedAs = landingNameTable()[static_cast<std::size_t>(row)].landedAs;
        // A table row with no landedAs must be refused; any other row must land under exactly that
        // name.
        if (!landedAs) refusedRows.insert(row);
        if (landedAs) landed.insert(*landedAs);
    }
    for (int row = 0; row < static_cast<int>(names.size()) + 1; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(driver.tapRow(1, row));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        ASSERT_TRUE(untilQuiet());
        // Rows expected to land have no alert to dismiss, so the loop moves straight on to the
        // next row.
        if (!refusedRows.contains(row)) continue;
        ASSERT_TRUE(until([&] { return driver.alert() && driver.alert()->alertTitle == "Error"; }));
        EXPECT_TRUE(driver.alert()->message.value_or("").starts_with(
            "Could not download " + fileTitles()[static_cast<std::size_t>(row)]))
            << driver.alert()->message.value_or("");
        ASSERT_TRUE(driver.tapAlertButton("Ok"));
    }
    auto after = dataFolderFiles();
    for (const auto& path : before)
        after.erase(path);
    // Only the names that can be files in the folder arrived, and only there.
    std::set<std::string> arrived;
    for (const auto& path : after) {
        // Each new path must sit directly in the documents folder, so no name can climb out
        // through ".." or slip into a subfolder.
        EXPECT_EQ(std::filesystem::path(path).parent_path().string(), documents()) << path;
        arrived.insert(std::filesystem::path(path).filename().string());
    }
    // Control characters stay out of names on disk.
    EXPECT_EQ(arrived, landed);
    // This catches a "../x.mp3" style name that resolves outside the folder, which the snapshot of
    // the documents tree alone would not show.
    EXPECT_FALSE(std::filesystem::exists(documents() + "/../x.mp3"));
}

TEST_F(SugarsyncBrowserTest, TwentyThousandEntriesAreListed) {
    service->addFolder(briefcase, "many");
    showRoot();
    std::string entries;
    for (int index = 0; index < 20000; ++index)
        entries += fileEntry("take " + std::to_string(index) + ".mp3", service->baseURL() + "/file/x", "");
    service->server().answerNextRequestsWith(1, 200, listing(entries));
    openFolder("many");
    // Reading so long an answer can outlast the quiet spell openFolder waits for: wait for the rows.
    EXPECT_TRUE(
        until([&] { return topBrowser() && topBrowser()->tblView->numberOfRowsInSection(1) == 20000; }));
    // Settling before reading the screen ensures that rows at the top, such as "take 0.mp3", have
    // been drawn.
    driver.settle();
    EXPECT_NE(driver.screenText().find("take 0.mp3"), std::string::npos);
}

} // namespace
