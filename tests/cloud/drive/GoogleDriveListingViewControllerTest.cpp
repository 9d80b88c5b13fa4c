/*
 * Tests the Google Drive listing screen against a fake Drive service, checking that its two
 * sections, subtitles, empty state, toolbar and sign-in flows follow what the service answers.
 * Each test seeds the fake, shows the root browser and waits on the run loop until the expected
 * rows or alert appear. It then checks the controller's folder and file arrays, its table headers
 * and buttons, the console lines and the screen text. Interactive sign-in goes through an address
 * printed on the console, a fake sign-in page and the callback URL handed to
 * ASWebAuthenticationSession. Several tests override the fake's next answers to force unreadable
 * or refused listings.
 */
#include "GoogleDriveBrowserTestSupport.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/kits/google/GIDSignIn.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "shared/ServiceConfiguration.h"
#include "support/OneDriveTestSupport.h"
#include "support/RefusedKeychain.h"
#include "support/ScopedEnvironmentVariable.h"

#include <ctime>
#include <fstream>

namespace {

using GoogleDriveListingTest = GoogleDriveBrowserTest;

// The fake is seeded in mixed order and the expected names keep that order, so the browser must
// not sort. The two sizes sit either side of the unit switch: 1,048,576 bytes shows as "1.0 MB"
// and one byte fewer as "1024.0 KB".
TEST_F(GoogleDriveListingTest, SplitsFoldersFromFilesInTheServicesOrder) {
    fake().addFile("root", "b.mp3", std::string(1'048'576, 'b'));
    fake().addFolder("root", "Zeta");
    fake().addFile("root", "a.txt", std::string(1'048'575, 'a'));
    fake().addFolder("root", "Alpha");
    auto browser = showRoot();
    // Waits for two folders and two files, not just for some rows.
    ASSERT_TRUE(untilListed(2, 2));
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Zeta", "Alpha"}));
    EXPECT_EQ(fileNames(), (std::vector<std::string>{"b.mp3", "a.txt"}));
    auto& table = *browser->tableView.lock();
    EXPECT_EQ(browser->titleForHeaderInSection(table, 0), "Folders");
    EXPECT_EQ(browser->titleForHeaderInSection(table, 1), "Files");
    EXPECT_EQ(browser->heightForHeaderInSection(table, 0), 35);
    EXPECT_EQ(browser->title(), "Google Drive");
    // The last Drive request is the root listing, whose q selects the children of 'root'.
    const auto request = driveRequests().back();
    EXPECT_EQ(request.queryItems.find("q")->second, "'root' in parents");
    EXPECT_EQ(request.queryItems.find("fields")->second,
              "files(id,name,mimeType,modifiedTime,size,createdTime)");
    // A stored sign-in was restored, so no sign-in page was needed.
    EXPECT_TRUE(console.contains("Restored user: listener@example.com"));

    const auto screen = driver.screenText();
    EXPECT_NE(screen.find("b"), std::string::npos);
    EXPECT_NE(screen.find("1.0 MB • "), std::string::npos) << screen;
    EXPECT_NE(screen.find("1024.0 KB • "), std::string::npos) << screen;
}

// Nothing is added, so the first listing of root comes back empty.
TEST_F(GoogleDriveListingTest, HeadersAndTheEmptyStateFollowWhatIsListed) {
    auto browser = showRoot();
    // Waits first for the restored user and then for the listing request, so the checks below see
    // the state after an empty answer.
    ASSERT_TRUE(until([&] { return console.contains("Restored user:"); }));
    ASSERT_TRUE(untilDriveRequests(1));
    auto& table = *browser->tableView.lock();
    EXPECT_EQ(browser->titleForHeaderInSection(table, 0), std::nullopt);
    // An empty section reports a height of 0.01 rather than a header's 35.
    EXPECT_EQ(browser->heightForHeaderInSection(table, 0), 0.01);
    EXPECT_EQ(browser->heightForHeaderInSection(table, 1), 0.01);
    // The empty state is a table background view that carries the "No Files" text.
    EXPECT_TRUE(table.backgroundView);
    EXPECT_NE(driver.screenText().find("No Files"), std::string::npos);

    // The file goes inside the new folder, so root lists one folder and no files.
    const std::string folder = fake().addFolder("root", "Only");
    fake().addFile(folder, "inside.mp3", "x");
    // loadFiles reloads the same browser without showing it again.
    browser->loadFiles();
    ASSERT_TRUE(untilListed(1, 0));
    EXPECT_EQ(browser->titleForHeaderInSection(table, 0), "Folders");
    // Section 1 has no title while there are no files.
    EXPECT_EQ(browser->titleForHeaderInSection(table, 1), std::nullopt);
    EXPECT_FALSE(table.backgroundView);

    // openFolder taps the folder's row and returns the browser pushed for it.
    auto child = openFolder("Only");
    ASSERT_TRUE(child);
    ASSERT_TRUE(untilListed(0, 1));
    EXPECT_EQ(child->title(), "Only");
    // The child lists its folder by id, not by name.
    EXPECT_EQ(driveRequests().back().queryItems.find("q")->second, "'" + folder + "' in parents");
    // The child finds the user already signed in instead of restoring it again.
    EXPECT_TRUE(console.contains("Already signed in: listener@example.com"));
}

TEST_F(GoogleDriveListingTest, RowTextsForSizesAndTimes) {
    // The time zone is pinned to UTC so the created time formats the same on any machine. tzset
    // makes the C library read TZ again.
    ScopedEnvironmentVariable zone("TZ", "UTC");
    tzset();
    struct Case {
        std::optional<std::int64_t> size;
        std::string text;
    };
    // Each case gives a size and its text. No size gives an empty string, while zero still gives
    // "0.0 KB".
    for (const auto& item :
         {Case{1'048'576, "1.0 MB"}, Case{1'048'575, "1024.0 KB"}, Case{0, "0.0 KB"}, Case{std::nullopt, ""}})
        EXPECT_EQ(GoogleDriveListingViewController::sizeText(item.size), item.text);
    // The subtitle is "size • time". With only a time, the size part is empty and the text starts
    // with " • ".
    DriveFile file;
    file.createdTime = dateFromRFC3339("2024-03-01T12:30:05.000Z");
    EXPECT_EQ(GoogleDriveListingViewController::fileSubtitle(file), " • 01 Mar 2024 12:30");
    file.size = 2'621'440;
    file.createdTime.reset();
    // 2,621,440 / 1,048,576 = 2.5, so "2.5 MB", with an empty time part after the bullet.
    EXPECT_EQ(GoogleDriveListingViewController::fileSubtitle(file), "2.5 MB • ");
    tzset();
}

TEST_F(GoogleDriveListingTest, AnItemWithoutAMimeTypeIsAFile) {
    // The next listing answer is raw JSON. The item with no mimeType must count as a file, and
    // only the one with the folder type counts as a folder.
    fake().driveServer().answerNextRequestsWith(
        1, 200,
        R"({"files": [{"id": "a", "name": "plain"}, {"id": "b", "name": "F", "mimeType": "application/vnd.google-apps.folder"}]})");
    showRoot();
    ASSERT_TRUE(untilListed(1, 1));
    EXPECT_EQ(fileNames(), std::vector<std::string>{"plain"});
}

// Only the phone heights 812 and 896 get a spacing of 20. A phone at 844 or 667, and a pad at 812,
// get 0.
TEST_F(GoogleDriveListingTest, TheToolbarSpacingFollowsTheScreenHeightOnPhones) {
    // The main screen and device are shared, so the original bounds are kept and restored at the
    // end.
    const CGRect original = UIScreen::mainScreen().bounds();
    struct Case {
        CGFloat height;
        UIUserInterfaceIdiom idiom;
        CGFloat spacing;
    };
    const Case cases[] = {{812, UIUserInterfaceIdiom::phone, 20},
                          {896, UIUserInterfaceIdiom::phone, 20},
                          {844, UIUserInterfaceIdiom::phone, 0},
                          {667, UIUserInterfaceIdiom::phone, 0},
                          {812, UIUserInterfaceIdiom::pad, 0}};
    for (const auto& item : cases) {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 390, item.height));
        UIDevice::currentDevice().setUserInterfaceIdiom(item.idiom);
        // A new controller for each case computes its constraint in loadViewIfNeeded from that
        // case's screen and idiom.
        auto browser = std::make_shared<GoogleDriveListingViewController>();
        browser->loadViewIfNeeded();
        EXPECT_EQ(browser->bottomToolbarConstraint->constant, item.spacing) << item.height;
        // Lets the case's controller finish its pending work before the next case changes the
        // screen.
        driver.settle();
    }
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
    UIScreen::mainScreen().setBounds(original);
}

TEST_F(GoogleDriveListingTest, SignsInInteractivelyWhenNothingIsStored) {
    // Removing the stored account forces the interactive sign-in.
    ASSERT_TRUE(Keychain::shared().removeAccount(GIDSignIn::keychainAccount));
    fake().addFile("root", "take1.mp3", "x");
    auto browser = showRoot();
    // Add and refresh stay disabled until a sign-in succeeds.
    EXPECT_FALSE(browser->addButton.lock()->enabled);
    EXPECT_FALSE(browser->refreshButton.lock()->enabled);
    // The flow prints its sign-in page address. followSignInPage loads it against the fake and
    // returns the callback URL, which is delivered as if the system had opened it.
    const auto address = signInAddressIn(console.lines());
    ASSERT_TRUE(address);
    const auto callback = followSignInPage(*address);
    ASSERT_TRUE(callback);
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*callback)));
    ASSERT_TRUE(untilListed(0, 1));
    EXPECT_TRUE(console.contains("Signed in: listener@example.com"));
    EXPECT_EQ(browser->authButton.lock()->title, "Sign Out");
    EXPECT_TRUE(browser->addButton.lock()->enabled);
    EXPECT_TRUE(browser->refreshButton.lock()->enabled);
    EXPECT_TRUE(browser->isAuthorized);

    // Nothing of the tokens reaches the preferences, the console or the screen.
    (void)NSUserDefaults::standardUserDefaults().synchronize();
    // synchronize first writes the defaults, so the file read here holds them.
    std::ifstream file(TestDataFolderEnvironment::home() + "/Preferences.json");
    const std::string preferences((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string screen = driver.screenText();
    // Every token the fake handed out is looked for in the preferences file, on the screen and in
    // each console line.
    for (const auto& token : fake().tokensGiven()) {
        EXPECT_EQ(preferences.find(token), std::string::npos);
        EXPECT_EQ(screen.find(token), std::string::npos);
        for (const auto& line : console.lines())
            EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
}

TEST_F(GoogleDriveListingTest, ASignInTheKeychainCannotKeepIsToldInAnAlert) {
    // Keychain saves now fail. The sign-in still completes, and the browser then lists for this
    // session once the alert is closed.
    refuseKeychainSaves();
    fake().addFile("root", "take1.mp3", "x");
    showRoot();
    const auto address = signInAddressIn(console.lines());
    ASSERT_TRUE(address);
    const auto callback = followSignInPage(*address);
    ASSERT_TRUE(callback);
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*callback)));
    ASSERT_TRUE(untilAlert("Sign-in Not Saved"));
    EXPECT_EQ(alertMessage(), "Your Google Drive sign-in could not be saved in the keychain, so you will be "
                              "asked to sign in again.");
    ASSERT_TRUE(driver.tapAlertButton("Ok"));
    ASSERT_TRUE(untilListed(0, 1)) << "the sign-in works for this session";
}

TEST_F(GoogleDriveListingTest, AFailedOrCancelledSignInSaysSoAndListsNothing) {
    // Two passes. The unconfigured pass empties the client id and fails before any sign-in page.
    // The configured pass opens the page and cancels the waiting session.
    for (const bool unconfigured : {true, false}) {
        ASSERT_TRUE(Keychain::shared().removeAccount(GIDSignIn::keychainAccount));
        std::unique_ptr<ScopedEnvironmentVariable> noClient;
        if (unconfigured)
            noClient = std::make_unique<ScopedEnvironmentVariable>("QUORVANE_GOOGLE_CLIENT_ID", "");
        // Reads the environment again so an emptied client id takes effect for this browser.
        reloadServiceConfiguration();
        auto browser = showRoot();
        if (!unconfigured) {
            ASSERT_TRUE(signInAddressIn(console.lines()));
            ASSERT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
        }
        ASSERT_TRUE(untilAlert("Sign In Failed"));
        if (unconfigured)
            EXPECT_NE(alertMessage().find("GOOGLE_CLIENT_ID"), std::string::npos) << alertMessage();
        else
            EXPECT_EQ(alertMessage(), "The user canceled the sign-in flow.");
        EXPECT_TRUE(console.contains("Google Sign-In Error: "));
        EXPECT_FALSE(browser->addButton.lock()->enabled);
        EXPECT_FALSE(browser->isAuthorized);
        // Neither way of failing reached the Drive server.
        EXPECT_EQ(fake().driveServer().requestCount(), 0u);
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        // Drops the override and reloads, so the next pass and later tests see the configured id.
        noClient.reset();
        reloadServiceConfiguration();
    }
}

TEST_F(GoogleDriveListingTest, SigningOutAsksThenEmptiesTheScreenAndKeepsUpload) {
    fake().addFile("root", "take1.mp3", "x");
    // Passing uploads puts the browser in upload mode with one recording queued.
    auto browser = showRoot({recording("mine.mp3", "m")});
    ASSERT_TRUE(untilListed(0, 1));
    ASSERT_TRUE(driver.tap("drive.authButton"));
    ASSERT_TRUE(untilAlert("Logout"));
    EXPECT_EQ(alertMessage(), "Are you sure you want logout?");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(untilAlert("Account Unlinked"));
    EXPECT_EQ(alertMessage(), "Your Google Drive account has been unlinked");
    EXPECT_TRUE(fileNames().empty());
    EXPECT_FALSE(browser->addButton.lock()->enabled);
    EXPECT_FALSE(browser->refreshButton.lock()->enabled);
    // After sign-out, add and refresh are disabled while upload stays enabled.
    EXPECT_TRUE(browser->uploadButton.lock()->enabled);
    // Sign-out clears both the keychain entry and the current user.
    EXPECT_FALSE(Keychain::shared().stringForAccount(GIDSignIn::keychainAccount));
    EXPECT_FALSE(GIDSignIn::sharedInstance().currentUser());
}

TEST_F(GoogleDriveListingTest, ARevokedSignInOpensTheSignInAgain) {
    fake().addFile("root", "take1.mp3", "x");
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    // With the access token expired and the refresh token revoked, the renewal fails and the
    // browser falls back to a new sign-in.
    fake().expireAccessTokens();
    fake().revokeRefreshTokens();
    browser->loadFiles();
    ASSERT_TRUE(until([&] { return signInAddressIn(console.lines()).has_value(); }));
    EXPECT_TRUE(console.contains("Error loading files: Token has been expired or revoked."));
    EXPECT_FALSE(Keychain::shared().stringForAccount(GIDSignIn::keychainAccount));
    EXPECT_FALSE(GIDSignIn::sharedInstance().currentUser());
    EXPECT_FALSE(browser->isAuthorized);
    // Cancels the reopened session so no waiting session outlives the test.
    EXPECT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
}

TEST_F(GoogleDriveListingTest, AListingThatFailsKeepsTheRowsShown) {
    fake().addFile("root", "take1.mp3", "x");
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    // Malformed JSON, an id that is a number and a files value that is a string: each must fail as
    // unreadable and leave the earlier rows in place.
    const std::string bodies[] = {"{oops", R"({"files": [{"id": 1}]})", R"({"files": "x"})"};
    for (const auto& body : bodies) {
        // Counting first lets the wait stop at exactly this reload's request.
        const auto before = fake().driveServer().requestCount();
        fake().driveServer().answerNextRequestsWith(1, 200, body);
        browser->loadFiles();
        ASSERT_TRUE(untilDriveRequests(before + 1));
        EXPECT_TRUE(console.contains("Error loading files: The Drive service's answer cannot be read"));
        EXPECT_EQ(fileNames(), std::vector<std::string>{"take1.mp3"}) << body;
    }
}

TEST_F(GoogleDriveListingTest, ARefusedListingIsShownAsAnError) {
    fake().addFile("root", "take1.mp3", "x");
    auto browser = showRoot();
    ASSERT_TRUE(untilListed(0, 1));
    struct Case {
        int status;
        int count; // a refused token is refused again after the renewal
        std::string message;
    };
    // Each case gives a refused status, how many answers to refuse and the service's message,
    // which must reach the alert unchanged.
    for (const auto& testCase :
         {Case{401, 2, "Expired."}, Case{429, 1, "Too many requests."}, Case{503, 1, "Try later."}}) {
        SCOPED_TRACE(testCase.status);
        fake().driveServer().answerNextRequestsWith(testCase.count, testCase.status,
                                                    R"({"error": {"code": )" +
                                                        std::to_string(testCase.status) +
                                                        R"(, "message": ")" + testCase.message + R"("}})");
        browser->loadFiles();
        ASSERT_TRUE(untilAlert("Google Drive"));
        EXPECT_EQ(alertMessage(), testCase.message);
        // A refused reload keeps the rows from the last good listing.
        EXPECT_EQ(fileNames(), std::vector<std::string>{"take1.mp3"});
        ASSERT_TRUE(driver.tapAlertButton("OK"));
    }
}

// Builds a listing of 20,001 items whose first name holds an escape byte.
TEST_F(GoogleDriveListingTest, HostileNamesAreShownEscapedAndTwentyThousandItemsList) {
    nlohmann::json files = nlohmann::json::array();
    files.push_back({{"id", "e"}, {"name", "bell\x1b[2Jx.mp3"}});
    for (int index = 0; index < 20'000; ++index)
        files.push_back(
            {{"id", "i" + std::to_string(index)}, {"name", "n" + std::to_string(index) + ".mp3"}});
    fake().driveServer().answerNextRequestsWith(1, 200, nlohmann::json{{"files", files}}.dump());
    showRoot();
    ASSERT_TRUE(untilListed(0, 20'001));
    const std::string screen = driver.screenText();
    // The raw escape byte never reaches the screen. It is shown written out as "\e".
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_NE(screen.find("bell\\e[2Jx"), std::string::npos) << screen.substr(0, 600);
}

} // namespace
