#include "cloud/drive/OlderDriveBrowserTestSupport.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"
#include "shared/CloudUtility.h"

#include <filesystem>

namespace {

using FileListingViewControllerTest = OlderDriveBrowserTest;

const std::string listingFields = "kind,nextPageToken,files(mimeType,id,kind,name,webViewLink,thumbnailLink,"
                                  "trashed,modifiedTime,properties,size,createdTime)";

std::string queryItem(const RecordedRequest& request, const std::string& name) {
    const auto item = request.queryItems.find(name);
    return item == request.queryItems.end() ? "(none)" : item->second;
}

TEST_F(FileListingViewControllerTest, ListsTheRootAndASubFolderWithTheFieldsAndSearchTheServiceKnows) {
    const std::string music = fake().addFolder("root", "Music");
    fake().addFile("root", "a.mp3", "aaa");
    fake().addFolder("root", "Notes");
    fake().addFile("root", "b.m4a", std::string(2048, 'b'));
    fake().addFile("root", "c.txt", "c", "text/plain");
    fake().addFile(music, "inside.mp3", "inside");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(2, 3));
    EXPECT_EQ(root->title(), "Google Drive");
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Music", "Notes"}));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"a.mp3", "b.m4a", "c.txt"}));
    EXPECT_EQ(root->driveFiles.size(), 5u);
    ASSERT_EQ(listings().size(), 1u);
    EXPECT_EQ(queryItem(listings()[0], "q"), "'root' in parents");
    EXPECT_EQ(queryItem(listings()[0], "fields"), listingFields);

    // Rows: fresh cells of the shared nibs, the folder's date, the file's date and size.
    auto& table = *root->tblView;
    EXPECT_EQ(root->numberOfSectionsInTableView(table), 2);
    EXPECT_EQ(root->numberOfRowsInSection(table, 2), 0);
    EXPECT_EQ(root->heightForHeaderInSection(table, 1), 0);
    auto folderCell = std::dynamic_pointer_cast<CloudFolder>(driver.readRow(table, IndexPath{0, 0}));
    ASSERT_TRUE(folderCell);
    EXPECT_EQ(folderCell->title->text, "Music");
    EXPECT_TRUE(folderCell->subtitle->text.starts_with("Modified: "));
    auto fileCell = std::dynamic_pointer_cast<CloudFile>(driver.readRow(table, IndexPath{1, 1}));
    ASSERT_TRUE(fileCell);
    EXPECT_EQ(fileCell->title->text, "b.m4a");
    EXPECT_EQ(fileCell->subtitle->text,
              appDelegate->getTheFormatDate(*root->arrFiles[1].modifiedTime) + "  2.00 KB");
    EXPECT_TRUE(fileCell->userInteractionEnabled);
    EXPECT_NE(root->cellForRowAtIndexPath(table, IndexPath{0, 1}),
              root->cellForRowAtIndexPath(table, IndexPath{0, 1}))
        << "no reuse";

    auto folder = openFolder("Music");
    ASSERT_TRUE(folder);
    ASSERT_TRUE(untilListed(0, 1));
    EXPECT_EQ(folder->folderId, music);
    EXPECT_EQ(folder->downloadPath, documents());
    ASSERT_EQ(listings().size(), 2u);
    EXPECT_EQ(queryItem(listings()[1], "q"), "'" + music + "' in parents");
    EXPECT_EQ(queryItem(listings()[1], "fields"), listingFields);
    EXPECT_FALSE(progressShown());
}

TEST_F(FileListingViewControllerTest, SizeTextsFollowTheUnitsOfTheOlderBrowsers) {
    const struct {
        std::int64_t bytes;
        const char* text;
    } cases[] = {{0, "0.00 bytes"}, {1024, "1024.00 bytes"}, {1536, "1.50 KB"}, {5 * 1048576LL, "5.00 MB"}};
    auto root = showRoot({}, false);
    for (const auto& item : cases) {
        DriveFile file;
        file.size = item.bytes;
        EXPECT_EQ(root->fileSubtitle(file), std::string("  ") + item.text) << item.bytes;
    }
}

TEST_F(FileListingViewControllerTest, UploadModeMakesFileRowsInertWhileFoldersStillOpen) {
    fake().addFolder("root", "Music");
    fake().addFile("root", "a.mp3", "a");
    auto root = showRoot({recording("take.mp3", "t")});
    ASSERT_TRUE(untilListed(1, 1));
    EXPECT_TRUE(root->btnSelectDir.lock()->enabled);
    auto fileCell = std::dynamic_pointer_cast<CloudFile>(driver.readRow(*root->tblView, IndexPath{0, 1}));
    ASSERT_TRUE(fileCell);
    EXPECT_FALSE(fileCell->userInteractionEnabled);
    EXPECT_FALSE(fileCell->title->enabled);
    EXPECT_FALSE(fileCell->subtitle->enabled);
    EXPECT_FALSE(fileCell->icon->userInteractionEnabled);
    root->didSelectRowAtIndexPath(*root->tblView, IndexPath{0, 1});
    EXPECT_TRUE(alertViewTexts().empty());
    auto folder = openFolder("Music");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->arrFilesToUpload, root->arrFilesToUpload);
}

TEST_F(FileListingViewControllerTest, WithoutASignInNothingIsListedAndTheButtonsKeepTheirState) {
    auto root = showRoot({}, false);
    driver.settle();
    EXPECT_EQ(fake().driveServer().requestCount(), 0u);
    EXPECT_FALSE(root->addButton.lock()->enabled);
    EXPECT_FALSE(root->refreshButton.lock()->enabled);
    EXPECT_FALSE(root->btnSelectDir.lock()->enabled);
    root->loadDriveFiles();
    EXPECT_EQ(fake().driveServer().requestCount(), 0u);
    root->finishedWithAuth(nullptr, google->signedInUser()->authorizer, Error{"cancelled", 2});
    EXPECT_EQ(fake().driveServer().requestCount(), 0u);
    EXPECT_FALSE(root->addButton.lock()->enabled);
}

TEST_F(FileListingViewControllerTest, TheBottomToolbarMovesUpOnTallPhonesOnly) {
    const CGRect saved = UIScreen::mainScreen().bounds();
    const struct {
        UIUserInterfaceIdiom idiom;
        CGFloat height;
        CGFloat constant;
    } cases[] = {{UIUserInterfaceIdiom::phone, 812, 20},
                 {UIUserInterfaceIdiom::phone, 896, 20},
                 {UIUserInterfaceIdiom::phone, 844, 0},
                 {UIUserInterfaceIdiom::phone, 667, 0},
                 {UIUserInterfaceIdiom::pad, 812, 7}};
    for (const auto& item : cases) {
        UIDevice::currentDevice().setUserInterfaceIdiom(item.idiom);
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, item.height));
        auto browser = std::make_shared<FileListingViewController>();
        browser->botomToolbar = std::make_shared<NSLayoutConstraint>(7);
        browser->viewDidLoad();
        EXPECT_EQ(browser->botomToolbar->constant, item.constant) << item.height;
    }
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
    UIScreen::mainScreen().setBounds(saved);
}

TEST_F(FileListingViewControllerTest, NewFoldersAskForANameAndGoIntoTheFolderShown) {
    const std::string music = fake().addFolder("root", "Music");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(1, 0));
    ASSERT_TRUE(driver.tap("files.addFolder"));
    ASSERT_EQ(alertViewTexts(), (std::vector<std::string>{"Add Folder / "}));
    EXPECT_EQ(root->alertTextFieldAddFolder->keyboardType, UIKeyboardType::asciiCapable);
    ASSERT_TRUE(tapAlertViewButton("OK"));
    EXPECT_EQ(alertViewTexts(), (std::vector<std::string>{"Add Folder / Enter Folder Name"}));
    ASSERT_TRUE(tapAlertViewButton("Ok"));

    auto folder = openFolder("Music");
    ASSERT_TRUE(folder);
    folder->AddNewFolder();
    folder->alertTextFieldAddFolder->text = "Takes";
    ASSERT_TRUE(tapAlertViewButton("OK"));
    ASSERT_TRUE(untilListed(1, 0));
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Takes"}));
    EXPECT_EQ(fake().childrenNamed(music, "Takes").size(), 1u);

    folder->AddNewFolder();
    folder->alertTextFieldAddFolder->text = "Ignored";
    ASSERT_TRUE(tapAlertViewButton("Cancel"));
    fake().driveServer().answerNextRequestsWith(1, 403, R"({"error": {"code": 403, "message": "No room"}})");
    folder->AddNewFolder();
    folder->alertTextFieldAddFolder->text = "Refused";
    ASSERT_TRUE(tapAlertViewButton("OK"));
    ASSERT_TRUE(until([&] { return !alertViewTexts().empty(); }));
    EXPECT_EQ(alertViewTexts(), (std::vector<std::string>{"Error / No room"}));
    EXPECT_TRUE(fake().childrenNamed(music, "Ignored").empty());
}

TEST_F(FileListingViewControllerTest, SignOutClearsTheSharedAuthorizerAndPopsToTheRoot) {
    fake().addFolder("root", "Music");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(1, 0));
    auto folder = openFolder("Music");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->addButton.lock()->enabled);
    ASSERT_TRUE(driver.tap("files.signOut"));
    EXPECT_FALSE(FileListingViewController::driveService()->authorizer);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_FALSE(folder->addButton.lock()->enabled);
    EXPECT_FALSE(folder->refreshButton.lock()->enabled);
    EXPECT_TRUE(folder->driveFiles.empty());
    EXPECT_EQ(alertViewTexts(),
              (std::vector<std::string>{"Account Unlinked / Your Google Drive account has been unlinked"}));
    // The rows shown stay until the next listing; a refresh lists nothing now.
    EXPECT_EQ(root->arrFolder.size(), 1u);
    const auto before = fake().driveServer().requestCount();
    root->loadDriveFiles();
    driver.settle();
    EXPECT_EQ(fake().driveServer().requestCount(), before);
}

TEST_F(FileListingViewControllerTest, ARevokedSignInSaysSoAndClosesTheBrowser) {
    fake().addFile("root", "kept.mp3", "k");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    fake().expireAccessTokens();
    fake().revokeRefreshTokens();
    root->loadDriveFiles();
    ASSERT_TRUE(until([&] { return closed(); }));
    EXPECT_EQ(alertViewTexts(), (std::vector<std::string>{"Error / Token has been expired or revoked."}));
    EXPECT_FALSE(FileListingViewController::driveService()->authorizer);
}

TEST_F(FileListingViewControllerTest, CloseDismissesTheWholeBrowser) {
    showRoot();
    ASSERT_TRUE(untilDriveRequests(1));
    ASSERT_TRUE(driver.tap("files.close"));
    EXPECT_TRUE(until([&] { return closed(); }));
}

// An answer the service never gives, each on its own listing.
TEST_F(FileListingViewControllerTest, HostileListingsNeverCrashAndKeepTheRowsShown) {
    fake().addFile("root", "kept.mp3", "k");
    auto root = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    const std::string answers[] = {
        "{not json",
        R"({"files": {"id": "x"}})",
        R"({"files": [{"id": 7, "name": "x"}]})",
        R"({"files": [{"id": "x", "name": ["a"]}]})",
        R"({"files": [{"id": "x", "name": "x", "size": "lots"}]})",
        R"([1, 2, 3])",
        R"({"files": [null]})",
    };
    for (const auto& answer : answers) {
        const auto before = fake().driveServer().requestCount();
        fake().driveServer().answerNextRequestsWith(1, 200, answer);
        root->loadDriveFiles();
        ASSERT_TRUE(untilDriveRequests(before + 1)) << answer;
        EXPECT_EQ(fileNames(), (std::vector<std::string>{"kept.mp3"})) << answer;
    }
    EXPECT_TRUE(alertViewTexts().empty());
}

TEST_F(FileListingViewControllerTest, HostileNamesAreShownEscapedAndTwentyThousandEntriesList) {
    auto root = showRoot();
    ASSERT_TRUE(untilDriveRequests(1));
    std::string files;
    for (int index = 0; index < 20000; ++index)
        files += std::string(files.empty() ? "" : ",") + R"({"id": "f)" + std::to_string(index) +
                 R"(", "name": "take )" + std::to_string(index) +
                 R"(.mp3", "mimeType": "audio/mpeg", "size": "10"})";
    fake().driveServer().answerNextRequestsWith(1, 200, R"({"files": [)" + files + "]}");
    root->loadDriveFiles();
    ASSERT_TRUE(untilListed(0, 20000));

    const std::string hostile = R"({"files": [
        {"id": "h1", "name": "../x", "mimeType": "audio/mpeg"},
        {"id": "h2", "name": "a/b", "mimeType": "audio/mpeg"},
        {"id": "h3", "name": "..", "mimeType": "audio/mpeg"},
        {"id": "h4", "name": "bell\u001b[31mred.mp3", "mimeType": "audio/mpeg"},
        {"id": "h5", "name": "\u001b]0;title\u0007", "mimeType": "application/vnd.google-apps.folder"}]})";
    fake().driveServer().answerNextRequestsWith(1, 200, hostile);
    root->loadDriveFiles();
    ASSERT_TRUE(untilListed(1, 4));
    const std::string screen = driver.screenText();
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_EQ(screen.find('\x07'), std::string::npos);
    EXPECT_NE(screen.find("../x"), std::string::npos);
}

} // namespace
