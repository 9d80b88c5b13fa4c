/*
 * Tests the cloud-services list, which shows seven service rows. A tap opens a service's browser
 * when it is signed in, or starts its sign-in otherwise, and passes the Documents folder for
 * download or full file paths for upload. The fixture builds on OlderBoxScreenTest and forces
 * reachability online. It wraps the list in a navigation controller and finds the screens
 * presented over it. consentToSheet plays the part of a browser against a fake sign-in server.
 * TearDown clears the SugarSync user name, the Drive authorizer and the Google sign-in, which
 * would otherwise carry into the next test.
 */
#include "cloud/services/DriveListVC.h"
#include "cloud/box/BOXSampleFolderViewController.h"
#include "cloud/box/OlderBoxScreenTestSupport.h"
#include "cloud/drive/FileListingViewController.h"
#include "cloud/dropbox/DropBoxFilesVC.h"
#include "cloud/onedrive/ODXItemCollectionViewController.h"
#include "cloud/sugarsync/SugarsyncListVC.h"
#include "cloud/sugarsync/SugarsyncLoginVC.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/google/GIDSignIn.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/system/Reachability.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/UploadList.h"
#include "support/ApplicationAlert.h"
#include "support/DropboxTestSupport.h"
#include "support/GoogleDriveTestSupport.h"
#include "support/RefusedKeychain.h"

#include <fstream>
#include <httplib.h>

namespace {

using Paths = std::vector<std::string>;

class DriveListVCTest : public OlderBoxScreenTest {
  protected:
    void SetUp() override {
        OlderBoxScreenTest::SetUp();
        // Replaces the reachability probe so no test depends on the machine's real network.
        setOnline(true);
    }
    void TearDown() override {
        // The probe, the defaults key, the authorizer and the Google sign-in are shared state, so
        // each is reset here.
        Reachability::setProbe({});
        NSUserDefaults::standardUserDefaults().removeObjectForKey("SugarSyncUserName");
        FileListingViewController::driveService()->authorizer.reset();
        GIDSignIn::sharedInstance().signOut();
        OlderBoxScreenTest::TearDown();
    }
    static void setOnline(bool online) {
        Reachability::setProbe([online] {
            // Flags{true, false, false} counts as reachable, and the default Flags as no network.
            return online ? Reachability::Flags{true, false, false} : Reachability::Flags{};
        });
    }
    std::shared_ptr<DriveListVC> showList(Paths names) {
        list = std::make_shared<DriveListVC>();
        list->currentPath = documents();
        // The list gets bare names; the tests expect each browser to receive them as Documents
        // paths, such as documents() + "/take.mp3".
        list->arrUpload = std::move(names);
        driver.show(list, ScreenDriver::Wrapping::navigationController);
        navigation = list->navigationController();
        return list;
    }
    // The screen presented over the list in its own navigation controller, if any.
    template <class Screen> std::shared_ptr<Screen> presented() const {
        auto wrapper =
            std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
        if (!wrapper) return nullptr;
        // Every screen the list presents in a wrapper is expected to have an opaque navigation
        // bar.
        EXPECT_FALSE(wrapper->navigationBar()->translucent);
        return std::dynamic_pointer_cast<Screen>(wrapper->topViewController());
    }
    void closePresented() {
        if (navigation->presentedViewController()) navigation->dismissViewControllerAnimated(false);
        driver.settle();
    }
    // Answers the sign-in sheet now waiting as a browser would; a forged answer carries a code the service
    // never issued.
    void consentToSheet(const std::string& server, bool forged = false) {
        std::optional<std::string> address;
        // The last matching console line wins, so the newest sheet is the one answered.
        for (const auto& line : console.lines())
            if (line.rfind(ASWebAuthenticationSession::consoleLinePrefix, 0) == 0)
                address = line.substr(ASWebAuthenticationSession::consoleLinePrefix.size());
        ASSERT_TRUE(address);
        httplib::Client browser(server);
        // The sign-in address starts with the server's base URL; cutting off that prefix leaves
        // the path to request.
        const auto page = browser.Get(address->substr(server.size()));
        ASSERT_TRUE(page);
        // The sign-in page answers with a redirect, and its Location header holds the callback
        // with the code.
        std::string location = page->get_header_value("Location");
        if (forged) {
            const auto code = location.find("code=");
            ASSERT_NE(code, std::string::npos);
            // Everything from "code=" on is replaced, so any parameters after the code are dropped
            // as well.
            location = location.substr(0, code) + "code=never-issued";
        }
        ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(location)));
    }
    static std::vector<std::string> pathsOf(const UploadList& files) { return uploadPaths(files); }

    std::shared_ptr<DriveListVC> list;
    std::shared_ptr<UINavigationController> navigation;
};

TEST_F(DriveListVCTest, ShowsTheSevenServicesWithTheirImagesAndNoSwipeAction) {
    showList({});
    EXPECT_EQ(list->navigationItem().title, "Clouds");
    auto& table = *list->tblCloud;
    EXPECT_EQ(list->titleForHeaderInSection(table, 0), "Cloud List");
    EXPECT_EQ(list->heightForHeaderInSection(table, 0), 35);
    EXPECT_EQ(list->heightForFooterInSection(table, 0), 1);
    EXPECT_EQ(list->appDelegate, appServices());
    const std::vector<std::pair<std::string, std::string>> rows{
        {"Dropbox", "Dropbox"},     {"SugarSync", "SugarSync"},      {"OneDrive", "OneDrive"},
        {"Box.Net", "Box"},         {"Google Drive", "GoogleDrive"}, {"FTP Server", "FTP"},
        {"WebDav Server", "WebDav"}};
    // Exactly seven rows, each checked for its title, image name, 50-point height and the absence
    // of swipe actions.
    ASSERT_EQ(list->numberOfRowsInSection(table, 0), 7);
    for (int row = 0; row < 7; ++row) {
        auto cell = driver.readRow(table, IndexPath{row, 0});
        EXPECT_EQ(cell->textLabel()->text, rows[row].first);
        ASSERT_TRUE(cell->imageView()->image) << rows[row].second;
        EXPECT_EQ(cell->imageView()->image->name(), rows[row].second);
        EXPECT_EQ(list->heightForRowAtIndexPath(table, IndexPath{row, 0}), 50);
        EXPECT_FALSE(list->trailingSwipeActionsConfigurationForRowAtIndexPath(table, IndexPath{row, 0}));
    }
    // With no names handed over, the list is in download mode.
    EXPECT_FALSE(list->isUpload());
}

// Only a row of section 3, which the list does not have, would offer "Log Out": it signs that Box account
// out.
TEST_F(DriveListVCTest, LogOutIsOfferedOnlyForRowsOfSectionThree) {
    // Puts one Box user in place, which the list loads into usersBox.
    signedInClient();
    showList({});
    auto& table = *list->tblCloud;
    ASSERT_EQ(list->usersBox.size(), 1u);
    EXPECT_FALSE(list->editActionsForRowAtIndexPath(table, IndexPath{0, 0}));
    const auto actions = list->editActionsForRowAtIndexPath(table, IndexPath{0, 3});
    ASSERT_TRUE(actions);
    ASSERT_EQ(actions->actions.size(), 1u);
    EXPECT_EQ(actions->actions.front()->title, "Log Out");
    // Running the action with no view signs out that user from both the list and the Box client.
    actions->actions.front()->perform(nullptr);
    EXPECT_TRUE(list->usersBox.empty());
    EXPECT_TRUE(BOXContentClient::users().empty());
}

TEST_F(DriveListVCTest, SignedInServicesGetTheFolderOrExactlyOneFullPath) {
    DropboxFakeService dropbox;
    dropbox.signIn();
    // SugarSync counts as signed in once a user name is stored in the defaults.
    NSUserDefaults::standardUserDefaults().setObject("sam@example.com", "SugarSyncUserName");
    signedInClient();
    const std::string full = documents() + "/take.mp3";
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        showList(upload ? Paths{"take.mp3"} : Paths{});
        EXPECT_EQ(list->isUpload(), upload);
        ASSERT_EQ(list->usersBox.size(), 1u);

        ASSERT_TRUE(driver.tapRow(0, DriveListVC::dropbox));
        auto dropboxBrowser = presented<DropBoxFilesVC>();
        ASSERT_TRUE(dropboxBrowser);
        // Dropbox gets the full paths in upload mode and the folder only in download mode.
        EXPECT_EQ(pathsOf(dropboxBrowser->arrFilesToUpload), upload ? Paths{full} : Paths{});
        EXPECT_EQ(dropboxBrowser->currentpath,
                  upload ? std::nullopt : std::optional<std::string>(documents()));
        closePresented();

        ASSERT_TRUE(driver.tapRow(0, DriveListVC::sugarSync));
        auto sugarSync = presented<SugarsyncListVC>();
        ASSERT_TRUE(sugarSync);
        // SugarSync may get no list at all, and in upload mode its current path is empty.
        EXPECT_EQ(sugarSync->arrFilesToUpload ? pathsOf(*sugarSync->arrFilesToUpload) : Paths{},
                  upload ? Paths{full} : Paths{});
        EXPECT_EQ(sugarSync->currentPath, upload ? "" : documents());
        closePresented();

        ASSERT_TRUE(driver.tapRow(0, DriveListVC::box));
        auto wrapper =
            std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(wrapper->modalPresentationStyle, UIModalPresentationStyle::fullScreen);
        auto folder = std::dynamic_pointer_cast<BOXSampleFolderViewController>(wrapper->topViewController());
        ASSERT_TRUE(folder);
        // Box opens at its root folder "0", and isFirst follows the upload mode.
        EXPECT_EQ(folder->folderID, "0");
        EXPECT_EQ(folder->strCurrentpath, documents());
        EXPECT_EQ(folder->isFirst, upload);
        EXPECT_EQ(folder->arrFilesToUpload, upload ? Paths{full} : Paths{});
        closePresented();

        // OneDrive is pushed onto the list's own navigation controller; it also sets the app
        // delegate's strFullPath to the folder.
        ASSERT_TRUE(driver.tapRow(0, DriveListVC::oneDrive));
        auto oneDrive =
            std::dynamic_pointer_cast<ODXItemCollectionViewController>(navigation->topViewController());
        ASSERT_TRUE(oneDrive) << "OneDrive is pushed, not presented";
        EXPECT_EQ(oneDrive->currentPath, documents());
        EXPECT_EQ(appDelegate->strFullPath, documents());
        EXPECT_EQ(oneDrive->arrUpload ? pathsOf(*oneDrive->arrUpload) : Paths{},
                  upload ? Paths{full} : Paths{});
        // Dismissing, popping and dismissing again brings the list back to a plain state for the
        // next mode.
        closePresented();
        navigation->popToRootViewControllerAnimated(false);
        closePresented();
    }
}

TEST_F(DriveListVCTest, ServicesWithoutASignInStartOneAndOpenNoBrowser) {
    showList({"take.mp3"});
    ASSERT_TRUE(driver.tapRow(0, DriveListVC::dropbox));
    // With no Dropbox sign-in, nothing is presented, because the authorization starts instead.
    EXPECT_FALSE(navigation->presentedViewController()) << "the Dropbox authorization starts instead";

    ASSERT_TRUE(driver.tapRow(0, DriveListVC::sugarSync));
    EXPECT_TRUE(presented<SugarsyncLoginVC>());
    closePresented();

    ASSERT_TRUE(driver.tapRow(0, DriveListVC::box));
    EXPECT_FALSE(navigation->presentedViewController());
    // A Box sign-in through the sheet adds the user but opens no browser; only the next tap opens
    // the root folder.
    consentToSheet(fake.accountServer().baseURL());
    ASSERT_TRUE(until([&] { return list->usersBox.size() == 1; }));
    EXPECT_FALSE(navigation->presentedViewController()) << "a sign-in opens nothing";
    ASSERT_TRUE(driver.tapRow(0, DriveListVC::box));
    auto folder = presented<BOXSampleFolderViewController>();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->folderID, "0");
}

TEST_F(DriveListVCTest, ACancelledBoxSignInIsSilentAndAFailedOneSaysLoginFailed) {
    showList({});
    ASSERT_TRUE(driver.tapRow(0, DriveListVC::box));
    ASSERT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
    // The predicate is never true, so this only runs the loop for 0.2 seconds to let a late
    // reaction show.
    RunLoop::main().runUntil([] { return false; }, 0.2);
    driver.settle();
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_TRUE(list->usersBox.empty());

    ASSERT_TRUE(driver.tapRow(0, DriveListVC::box));
    // A code the service never issued makes the sign-in fail with an untitled alert.
    consentToSheet(fake.accountServer().baseURL(), true);
    ASSERT_TRUE(until([&] { return driver.alert() != nullptr; }));
    EXPECT_FALSE(driver.alert()->alertTitle);
    EXPECT_EQ(driver.alert()->message, "Login failed, please try again");
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    EXPECT_TRUE(list->usersBox.empty());
}

TEST_F(DriveListVCTest, GoogleDriveSignsInThenPresentsTheOlderBrowserWithTheFolderOrTheFullPaths) {
    GoogleFakeService google;
    google.fake().addFile("root", "take.mp3", "t");
    const std::string full = documents() + "/take.mp3";
    // A browser counts as listed once it exists and shows at least one file.
    const auto listed = [](const std::shared_ptr<FileListingViewController>& browser) {
        return browser && !browser->arrFiles.empty();
    };

    showList({"take.mp3"});
    ASSERT_TRUE(driver.tapRow(0, DriveListVC::googleDrive));
    EXPECT_FALSE(navigation->presentedViewController()) << "the sign-in sheet comes first";
    consentToSheet(google.fake().signInBaseURL());
    ASSERT_TRUE(until([&] { return listed(presented<FileListingViewController>()); }));
    auto browser = presented<FileListingViewController>();
    EXPECT_EQ(browser->downloadPath, documents());
    EXPECT_EQ(browser->arrFilesToUpload, Paths{full});
    EXPECT_FALSE(browser->folderId);
    // The local file gets new content before the upload; afterwards the root holds two entries
    // named take.mp3.
    std::ofstream(full, std::ios::binary) << "mine";
    browser->uploadFile();
    ASSERT_TRUE(until([&] { return google.fake().childrenNamed("root", "take.mp3").size() == 2; }));

    // Nothing of the tokens reaches the preferences, the console or the screen.
    (void)NSUserDefaults::standardUserDefaults().synchronize();
    const std::string preferences = fileText(TestDataFolderEnvironment::home() + "/Preferences.json");
    const std::string screen = driver.screenText();
    ASSERT_FALSE(google.fake().tokensGiven().empty());
    for (const auto& token : google.fake().tokensGiven()) {
        EXPECT_EQ(preferences.find(token), std::string::npos);
        EXPECT_EQ(screen.find(token), std::string::npos);
        for (const auto& line : console.lines())
            EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
    closePresented();

    // Signed in: the browser opens at once, in download mode with the folder only.
    showList({});
    ASSERT_TRUE(driver.tapRow(0, DriveListVC::googleDrive));
    browser = presented<FileListingViewController>();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->downloadPath, documents());
    EXPECT_TRUE(browser->arrFilesToUpload.empty());
    ASSERT_TRUE(until([&] { return listed(browser); }));
    closePresented();

    // A sign-in stored by an earlier start is restored without the sheet.
    GIDSignIn::sharedInstance().signOut();
    FileListingViewController::driveService()->authorizer.reset();
    google.storeEarlierSignIn();
    showList({});
    ASSERT_TRUE(driver.tapRow(0, DriveListVC::googleDrive));
    ASSERT_TRUE(until([&] { return listed(presented<FileListingViewController>()); }));
    closePresented();
}

TEST_F(DriveListVCTest, AGoogleSignInTheKeychainCannotKeepIsToldInAnAlert) {
    GoogleFakeService google;
    // From here keychain writes fail, so the Google sign-in cannot be kept.
    refuseKeychainSaves();
    showList({});
    ASSERT_TRUE(driver.tapRow(0, DriveListVC::googleDrive));
    consentToSheet(google.fake().signInBaseURL());
    ASSERT_TRUE(
        until([&] { return applicationAlert() && applicationAlert()->alertTitle == "Sign-in Not Saved"; }));
    EXPECT_EQ(applicationAlert()->message,
              "Your Google Drive sign-in could not be saved in the keychain, so you "
              "will be asked to sign in again.");
    // The alert is raised at application level, and the browser still opens with the session's
    // sign-in.
    EXPECT_TRUE(presented<FileListingViewController>()) << "the browser opens for this session";
}

TEST_F(DriveListVCTest, ACancelledGoogleSignInOpensNothing) {
    GoogleFakeService google;
    showList({});
    ASSERT_TRUE(driver.tapRow(0, DriveListVC::googleDrive));
    ASSERT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
    RunLoop::main().runUntil([] { return false; }, 0.2);
    driver.settle();
    EXPECT_FALSE(navigation->presentedViewController());
    // After a cancelled sheet no authorizer is left on the Drive service.
    EXPECT_FALSE(FileListingViewController::driveService()->authorizer);
}

TEST_F(DriveListVCTest, WithoutNetworkEveryRowOnlyShowsTheAlertAndTheLastRowsChangeNothing) {
    showList({"take.mp3"});
    for (int row = 0; row < DriveListVC::rowCount; ++row) {
        // Reachability is set offline for every row, so each tap meets the network alert.
        setOnline(false);
        ASSERT_TRUE(driver.tapRow(0, row));
        auto alert = driver.alert();
        ASSERT_TRUE(alert) << row;
        EXPECT_EQ(alert->alertTitle, NSLocalizedString("network_alert_title"));
        EXPECT_EQ(alert->message, NSLocalizedString("network_alert_message"));
        ASSERT_TRUE(driver.tapAlertButton("Ok"));
        // After the alert, the list is still on top, and nothing was pushed.
        EXPECT_EQ(navigation->topViewController(), list);
    }
    setOnline(true);
    // Online, the FTP and WebDav rows present nothing and leave the list on top.
    for (const int row : {DriveListVC::ftp, DriveListVC::webDav}) {
        ASSERT_TRUE(driver.tapRow(0, row));
        EXPECT_FALSE(navigation->presentedViewController()) << row;
        EXPECT_EQ(navigation->topViewController(), list);
    }
}

} // namespace
