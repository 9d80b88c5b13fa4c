/*
 * Tests the Drive browser's uploads and downloads against the fake service. Before each upload,
 * the browser asks for an untrashed file of the same name in the folder. It updates the first
 * match or creates a file, and lists the folder once when the run ends. Downloads land in
 * Documents under a visible, free name, with a progress popup and an alert naming the result.
 * Failed downloads leave no file behind. FileSizeLimit, the fake's cut and hold hooks and
 * overridden answers simulate a full disk, short bodies, slow answers and refused requests.
 */
#include "GoogleDriveBrowserTestSupport.h"

#include "recording/FileSizeLimit.h"
#include "support/LandingNameTable.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace {

using GoogleDriveTransfersTest = GoogleDriveBrowserTest;

// Two files named a.mp3 check that only the first is replaced. b.mp3 exists only in the trash, so
// a new one must be created. it's.mp3 checks quote escaping in the name query.
TEST_F(GoogleDriveTransfersTest, UploadsReplaceTheFirstNamesakeOrCreateAFile) {
    const std::string folder = fake().addFolder("root", "Music");
    const std::string first = fake().addFile(folder, "a.mp3", "old a");
    const std::string second = fake().addFile(folder, "a.mp3", "second namesake");
    const std::string trashed = fake().addFile(folder, "b.mp3", "trashed b");
    fake().trash(trashed);
    const std::vector<std::string> uploads{recording("a.mp3", "new a"), recording("b.mp3", "new b"),
                                           recording("it's.mp3", "quoted")};
    showRoot(uploads);
    ASSERT_TRUE(until([&] { return !folderNames().empty(); }));
    openFolder("Music");
    // The folder listing has no trashed filter, so the trashed b.mp3 is one of the three rows.
    ASSERT_TRUE(untilListed(0, 3));
    const auto before = fake().driveServer().requestCount();
    ASSERT_TRUE(driver.tap("drive.uploadButton"));
    // Three duplicate queries, three uploads, then one listing.
    ASSERT_TRUE(untilDriveRequests(before + 7));
    // Three rows plus the new b.mp3 and it's.mp3 make 5.
    ASSERT_TRUE(until([&] { return fileNames().size() == 5; }));
    EXPECT_EQ(fake().entry(first)->content, "new a");
    EXPECT_EQ(fake().entry(second)->content, "second namesake");
    EXPECT_EQ(fake().entry(trashed)->content, "trashed b");
    const auto bees = fake().childrenNamed(folder, "b.mp3");
    ASSERT_EQ(bees.size(), 2u);
    // The new b.mp3 is second; the trashed one at index 0 is left untouched.
    EXPECT_EQ(bees[1].content, "new b");
    EXPECT_EQ(fake().childrenNamed(folder, "it's.mp3").at(0).content, "quoted");

    std::size_t listings = 0;
    bool escaped = false;
    const auto requests = driveRequests();
    // Scans only this run's requests, counting folder listings, checking the escaped name query
    // and checking each upload body's content type.
    for (std::size_t index = before; index < requests.size(); ++index) {
        const auto& request = requests[index];
        const auto q = request.queryItems.find("q");
        if (q != request.queryItems.end() && q->second == "'" + folder + "' in parents") ++listings;
        if (q != request.queryItems.end() && q->second.find(R"(name = 'it\'s.mp3')") != std::string::npos) {
            escaped = true;
            EXPECT_EQ(q->second, "'" + folder + R"(' in parents and name = 'it\'s.mp3' and trashed = false)");
        }
        if (request.path.starts_with("/upload/")) {
            EXPECT_NE(request.body.find("Content-Type: application/octet-stream"), std::string::npos);
        }
    }
    // Exactly one listing follows the whole run, not one per upload.
    EXPECT_EQ(listings, 1u);
    EXPECT_TRUE(escaped);
    EXPECT_EQ(requests.back().queryItems.find("q")->second, "'" + folder + "' in parents");
}

TEST_F(GoogleDriveTransfersTest, FailuresStillEndTheRun) {
    // One upload will be answered with 500.
    fake().failNextUploads(1, 500, "Backend Error");
    const std::vector<std::string> uploads{recording("a.mp3", "a"), recording("b.mp3", "b"),
                                           recording("c.mp3", "c")};
    auto browser = showRoot(uploads);
    ASSERT_TRUE(untilDriveRequests(1));
    // The first duplicate query fails; one of the uploads the others start is refused.
    fake().driveServer().answerNextRequestsWith(
        1, 503, R"({"error": {"code": 503, "message": "Service unavailable"}})");
    const auto before = fake().driveServer().requestCount();
    browser->uploadSelectedFiles();
    // Six requests follow. There are three duplicate queries and two uploads (a.mp3 is skipped
    // after its query failed), one of them refused, then one listing.
    ASSERT_TRUE(untilDriveRequests(before + 6));
    EXPECT_TRUE(console.contains("Check duplicate error: Service unavailable"));
    EXPECT_TRUE(console.contains("Upload error: Backend Error"));
    // Both files not uploaded are told once the popup is down.
    ASSERT_TRUE(untilAlert("Failed To Upload item"));
    // The alert names one failure and counts the other as one more.
    EXPECT_TRUE(alertMessage().ends_with(" (and 1 more not uploaded)")) << alertMessage();
    EXPECT_TRUE(alertMessage().find("Service unavailable") != std::string::npos ||
                alertMessage().find("Backend Error") != std::string::npos)
        << alertMessage();
    // Only one of the three recordings reached root.
    EXPECT_EQ(fake().children("root").size(), 1u);
    EXPECT_EQ(driveRequests().back().queryItems.find("q")->second, "'root' in parents");
}

TEST_F(GoogleDriveTransfersTest, AnEmptyUploadListSendsNothing) {
    auto browser = showRoot();
    ASSERT_TRUE(untilDriveRequests(1));
    // With nothing queued, no request goes out beyond the first listing, and no alert shows.
    browser->uploadSelectedFiles();
    driver.settle();
    EXPECT_EQ(fake().driveServer().requestCount(), 1u);
    EXPECT_FALSE(driver.alert());
}

TEST_F(GoogleDriveTransfersTest, ADownloadArrivesUnderAFreeNameAndSaysWhichInUploadModeToo) {
    fake().addFile("root", "take.mp3", "from the drive");
    // A local take.mp3 already exists, so the download must take the free name "take 1.mp3".
    recording("take.mp3", "mine");
    showRoot({recording("upload.mp3", "u")});
    ASSERT_TRUE(untilListed(0, 1));
    // Section 1 row 0 is the file. Upload mode does not stop a row tap from downloading.
    ASSERT_TRUE(driver.tapRow(1, 0));
    ASSERT_TRUE(untilAlert("Google Drive"));
    EXPECT_EQ(alertMessage(), "take 1.mp3 downloaded successfully");
    EXPECT_EQ(readTextFile(documents() + "/take.mp3"), "mine");
    EXPECT_EQ(readTextFile(documents() + "/take 1.mp3"), "from the drive");
    // No hidden temporary file may be left in Documents.
    for (const auto& entry : std::filesystem::directory_iterator(documents()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// A full disk: the transfer cannot write its file, the popup goes and the alert says why.
TEST_F(GoogleDriveTransfersTest, ADownloadOntoAFullDiskIsTold) {
    fake().addFile("root", "long.mp3", std::string(40000, 'l'));
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    const auto before = filesBelow(documents());
    {
        // Writes are capped at 20,000 bytes, below the 40,000-byte file, until the block ends and
        // the limit lifts.
        FileSizeLimit diskFull(20000);
        browser->downloadFile(browser->arrFiles[0]);
        ASSERT_TRUE(until([&] { return alertTitle() == "Error"; }));
    }
    EXPECT_TRUE(alertMessage().starts_with("Could not download long.mp3: ")) << alertMessage();
    // Nothing under Documents was added or changed.
    EXPECT_EQ(filesBelow(documents()), before);
}

TEST_F(GoogleDriveTransfersTest, AHiddenOrUnprintableNameArrivesVisible) {
    struct Case {
        std::string serverName, localName;
    };
    // Each case pairs a name on the service with the name it must land under. A leading dot is
    // dropped, and control characters are removed.
    const std::vector<Case> cases{
        {".take.mp3", "take.mp3"}, {"Deleted.mp3", "Download.mp3"}, {"a\x01\nb.mp3", "ab.mp3"}};
    std::map<std::string, std::string> expected;
    for (const auto& entry : cases) {
        fake().addFile("root", entry.serverName, "from the drive");
        expected[entry.localName] = "from the drive";
    }
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 3));
    // Loops over a copy, so a change to arrFiles while downloads run cannot disturb the loop.
    for (const auto& file : std::vector<DriveFile>(browser->arrFiles)) {
        browser->downloadFile(file);
        ASSERT_TRUE(untilAlert("Google Drive"));
        ASSERT_TRUE(driver.tapAlertButton("OK"));
    }
    EXPECT_EQ(filesBelow(documents()), expected);
}

TEST_F(GoogleDriveTransfersTest, ABrowserThatUploadedGoesWhenClosed) {
    fake().addFolder("root", "Music");
    showRoot({recording("a.mp3", "new a")});
    ASSERT_TRUE(until([&] { return !folderNames().empty(); }));
    // Only a weak reference is held, so the test itself keeps nothing alive.
    std::weak_ptr<GoogleDriveListingViewController> closed = openFolder("Music");
    ASSERT_TRUE(untilListed(0, 0));
    ASSERT_TRUE(driver.tap("drive.uploadButton"));
    ASSERT_TRUE(untilListed(0, 1));
    // Waits for the upload popup to go before popping the browser.
    ASSERT_TRUE(until([&] { return alertTitle().empty(); }));
    navigation->popViewControllerAnimated(false);
    EXPECT_TRUE(until([&] { return closed.expired(); })) << "nothing keeps a closed browser";
}

TEST_F(GoogleDriveTransfersTest, ADownloadCutShortWithoutALengthIsNotKeptAndIsTold) {
    fake().addFile("root", "t.mp3", std::string(343, 't'));
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    // The server stops the body after 150 bytes and sends no length. The 343 in the message is the
    // declared size.
    fake().driveServer().setCutWithoutLength(150);
    browser->downloadFile(browser->arrFiles[0]);
    ASSERT_TRUE(until([&] { return alertTitle() == "Error"; }));
    fake().driveServer().setCutWithoutLength(std::nullopt);
    EXPECT_EQ(alertMessage(), "Could not download t.mp3: 150 bytes arrived of the 343 the server declared");
    EXPECT_TRUE(console.contains("Write error: 150 bytes arrived of the 343 the server declared"));
    EXPECT_FALSE(console.contains("downloaded successfully"));
    EXPECT_TRUE(filesBelow(documents()).empty()) << "nothing kept, no hidden file left";
}

TEST_F(GoogleDriveTransfersTest, ADownloadThatFailsIsToldAndWritesNothing) {
    fake().addFile("root", "take.mp3", "x");
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    const auto before = filesBelow(TestDataFolderEnvironment::home());
    fake().driveServer().answerNextRequestsWith(1, 403,
                                                R"({"error": {"code": 403, "message": "Rate limit"}})");
    browser->downloadFile(browser->arrFiles[0]);
    ASSERT_TRUE(until([&] { return console.contains("Download error: Rate limit"); }));
    ASSERT_TRUE(until([&] { return alertTitle() == "Error"; }));
    EXPECT_EQ(alertMessage(), "Could not download take.mp3: Rate limit");
    ASSERT_TRUE(driver.tapAlertButton("Ok"));
    EXPECT_FALSE(driver.alert());
    EXPECT_EQ(filesBelow(TestDataFolderEnvironment::home()), before);

    // Without a download path, downloadFile sends no request at all.
    browser->downloadPath.reset();
    const auto requests = fake().driveServer().requestCount();
    browser->downloadFile(browser->arrFiles[0]);
    driver.settle();
    EXPECT_EQ(fake().driveServer().requestCount(), requests);
}

// This road's column of the landing table.
TEST_F(GoogleDriveTransfersTest, EachNameLandsAsEveryRoadLandsIt) {
    // Each table row has a name on the service and an optional landing name. No landing name means
    // the download must fail and write nothing.
    for (const auto& name : landingNameTable())
        fake().addFile("root", name.serverName, "from " + name.serverName);
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, landingNameTable().size()));
    for (const auto& name : landingNameTable()) {
        SCOPED_TRACE(name.serverName);
        const auto file = std::find_if(browser->arrFiles.begin(), browser->arrFiles.end(),
                                       [&](const auto& listed) { return listed.name == name.serverName; });
        ASSERT_NE(file, browser->arrFiles.end());
        const auto before = filesBelow(TestDataFolderEnvironment::home());
        browser->downloadFile(*file);
        if (name.landedAs) {
            ASSERT_TRUE(untilAlert("Google Drive"));
            EXPECT_EQ(alertMessage(), *name.landedAs + " downloaded successfully");
            EXPECT_EQ(readTextFile(documents() + "/" + *name.landedAs), "from " + name.serverName);
        } else {
            ASSERT_TRUE(until([&] { return alertTitle() == "Error"; }));
            EXPECT_EQ(alertMessage(),
                      "Could not download " + name.serverName + ": it cannot be a file name in Documents");
            EXPECT_EQ(filesBelow(TestDataFolderEnvironment::home()), before);
        }
        // The success alert's button is "OK" and the error alert's is "Ok".
        ASSERT_TRUE(driver.tapAlertButton(name.landedAs ? "OK" : "Ok"));
    }
    // No name may write outside Documents.
    EXPECT_FALSE(std::filesystem::exists(documents() + "/../x.mp3"));
}

} // namespace

namespace {

TEST_F(GoogleDriveTransfersTest, ThePopupShowsTheFilesShareAndClosesAtTheEnd) {
    auto browser = showRoot({recording("a.mp3", std::string(8000, 'a'))});
    ASSERT_TRUE(untilDriveRequests(1));
    ASSERT_TRUE(driver.tap("drive.uploadButton"));
    ASSERT_TRUE(untilAlert("Uploading..."));
    // Four requests: the first listing, the duplicate query, the upload and the listing that ends
    // the run.
    ASSERT_TRUE(untilDriveRequests(4));
    ASSERT_TRUE(until([&] { return alertTitle().empty(); }));
    auto& popup = browser->transferProgress;
    ASSERT_TRUE(popup.progressLabel);
    EXPECT_EQ(popup.progressLabel->text, "100%");
    // The handler of the last upload is still the service's: an eighth of the file shows 13%.
    DriveServiceTicket ticket;
    // 1000 of 8000 is 12.5 %, shown as 13%.
    browser->driveService->uploadProgressBlock(ticket, 1000, 8000);
    driver.settle();
    EXPECT_EQ(popup.progressLabel->text, "13%");

    // A download larger than listed never shows more than the whole, and is not kept.
    fake().addFile("root", "big.mp3", std::string(4000, 'b'));
    browser->loadFiles();
    ASSERT_TRUE(untilListed(0, 2));
    DriveFile listed = browser->arrFiles[1];
    // The listed size is cut to 1000 while the server sends all 4000 bytes, so the download must
    // stop as oversized.
    listed.size = 1000;
    // The file is answered once the download's progress handler is in place, however fast the transfer is.
    fake().driveServer().holdAnswers();
    browser->downloadFile(listed);
    fake().driveServer().releaseAnswers();
    ASSERT_TRUE(untilAlert("Error"));
    EXPECT_EQ(alertMessage(),
              "Could not download big.mp3: 4000 bytes arrived of the 1000 the server declared");
    EXPECT_EQ(popup.progressAlert->alertTitle, "Downloading big.mp3");
    // Ended before a byte past the declared size was written.
    EXPECT_EQ(popup.progressLabel->text, "0%");
    // The bar never goes past the whole.
    EXPECT_LE(popup.progressView->progress(), 1.0f);
}

} // namespace
