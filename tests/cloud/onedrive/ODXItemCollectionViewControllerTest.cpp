/*
 * Drives the OneDrive browser against the fake Graph service through the ODXBrowserTest fixture.
 * Each test seeds the fake with files or folders, and may store an earlier sign-in. It shows the
 * root browser and then waits on the console, an alert or the table rows, so the order of steps
 * follows what the screen does. Between them the tests cover the sign-in sheet and its
 * cancellation, keychain failures, alert titles chosen by HTTP status, refresh merging, a revoked
 * sign-in, how rows are drawn, folder navigation, sign-out, opening from the home screen and
 * closing.
 */
#include "ODXBrowserTestSupport.h"

#include "library/HomeVC.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UIStoryboard.h"
#include "shared/CloudFile.h"
#include "support/RefusedKeychain.h"

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

// Adds nothing to ODXBrowserTest; every helper used below comes from there.
class ODXItemCollectionViewControllerTest : public ODXBrowserTest {};

TEST_F(ODXItemCollectionViewControllerTest, WithoutAStoredSignInTheSheetOpensAtOnceAndCancellingItSaysSo) {
    auto browser = showRoot();
    // With no stored sign-in the browser starts the web sheet at once, and the test learns that
    // the sheet is waiting from the sign-in address written to the console.
    ASSERT_TRUE(until([&] { return signInAddressIn(console.lines()).has_value(); }));
    EXPECT_EQ(browser->title(), "OneDrive");
    EXPECT_EQ(browser->navigationItem().rightBarButtonItem(), browser->signIn);
    EXPECT_FALSE(browser->newFolder->enabled);
    EXPECT_FALSE(browser->logout->enabled);
    // Answering the waiting sheet as a dismissal must leave the browser signed out, with no client
    // and the sign-in button still on the right.
    ASSERT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
    ASSERT_TRUE(untilAlert("Sign-in was canceled!"));
    EXPECT_EQ(alertMessage(), "The sign-in was cancelled");
    EXPECT_EQ(browser->navigationItem().rightBarButtonItem(), browser->signIn);
    EXPECT_FALSE(browser->client);
}

TEST_F(ODXItemCollectionViewControllerTest, SigningInThroughTheSheetListsTheRoot) {
    fake().addFile("root", "take.mp3", "x");
    auto browser = showRoot();
    ASSERT_TRUE(until([&] { return signInAddressIn(console.lines()).has_value(); }));
    // The sign-in page is fetched as a browser would fetch it, and the redirect it yields is
    // handed back as the opened URL that completes the session.
    const auto callback = followSignInPage(*signInAddressIn(console.lines()));
    ASSERT_TRUE(callback);
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*callback)));
    ASSERT_TRUE(untilRows(1));
    EXPECT_EQ(rowTitles(), Names{"take.mp3"});
    EXPECT_EQ(browser->navigationItem().rightBarButtonItem(), browser->actions);
    EXPECT_TRUE(browser->newFolder->enabled);
    EXPECT_TRUE(browser->logout->enabled);
    // A finished sign-in leaves its refresh token in the keychain under this account; the
    // revocation and sign-out tests check that it is gone afterwards.
    EXPECT_TRUE(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)));
}

TEST_F(ODXItemCollectionViewControllerTest, ASignInTheKeychainCannotKeepIsToldInAnAlert) {
    // From here keychain writes fail, so saving the new refresh token fails right after the
    // sign-in.
    refuseKeychainSaves();
    fake().addFile("root", "take.mp3", "x");
    showRoot();
    ASSERT_TRUE(until([&] { return signInAddressIn(console.lines()).has_value(); }));
    const auto callback = followSignInPage(*signInAddressIn(console.lines()));
    ASSERT_TRUE(callback);
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*callback)));
    ASSERT_TRUE(untilAlert("Sign-in Not Saved"));
    EXPECT_EQ(alertMessage(), "Your OneDrive sign-in could not be saved in the keychain, so you will be "
                              "asked to sign in again.");
    // The failed save only alerts; the session's tokens still list the root.
    ASSERT_TRUE(untilRows(1)) << "the sign-in works for this session";
}

TEST_F(ODXItemCollectionViewControllerTest, OpeningWithAStoredSignInAnswersNoEarlierSave) {
    // An earlier change of the keychain did not reach its file; this opening saves nothing of its own.
    refuseKeychainSaves();
    service->storeEarlierSignIn();
    // This confirms that the earlier store itself failed, which is the state the browser must not
    // report as its own failed save.
    EXPECT_FALSE(Keychain::shared().lastChangeSaved());
    fake().addFile("root", "take.mp3", "x");
    showRoot();
    ASSERT_TRUE(untilRows(1));
    // Settling lets any late alert appear before the test checks that none did.
    driver.settle();
    EXPECT_NE(alertTitle(), "Sign-in Not Saved");
    EXPECT_FALSE(console.contains("The OneDrive sign-in could not be saved in the keychain"));
}

TEST_F(ODXItemCollectionViewControllerTest, ErrorAlertsAreTitledByTheKindOfFailure) {
    service->storeEarlierSignIn();
    fake().addFile("root", "take.mp3", "take");
    showRoot();
    ASSERT_TRUE(untilRows(1));
    struct Case {
        int status;
        int count; // a refused token is refused again after the renewal
        std::string title;
    };
    // 401 gets the sign-in title, 400 the bad-request title and 500 the general one; the Graph
    // error's message field becomes the alert message in every case.
    for (const auto& testCase :
         {Case{401, 2, "There was an error in the sign-in flow!"},
          Case{400, 1, "Oops, we sent a bad request!"}, Case{500, 1, "Uh oh, an error occurred!"}}) {
        SCOPED_TRACE(testCase.status);
        // Each case opens the new-folder prompt again, because the previous case ended by
        // dismissing its error alert.
        ASSERT_TRUE(driver.tap("onedrive.newFolderButton"));
        ASSERT_TRUE(untilAlert("Create New Folder"));
        typeIntoPrompt("Takes");
        // The fake answers the next count requests with this status and body; arming happens after
        // typing, so the create request sent by OK is the first one refused.
        fake().graphServer().answerNextRequestsWith(testCase.count, testCase.status,
                                                    R"({"error":{"code":"x","message":"Refused."}})");
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        ASSERT_TRUE(untilAlert(testCase.title));
        EXPECT_EQ(alertMessage(), "Refused.");
        ASSERT_TRUE(driver.tapAlertButton("OK"));
    }
}

// A second listing merges into the rows already shown, not replaces them.
TEST_F(ODXItemCollectionViewControllerTest, ListingAgainKeepsVanishedRowsAndAppendsNewOnes) {
    service->storeEarlierSignIn();
    const std::string gone = fake().addFile("root", "a.mp3", "a");
    fake().addFile("root", "b.mp3", "b");
    // With pages of one entry, the two rows only appear after two page fetches.
    fake().setPageSize(1);
    showRoot();
    ASSERT_TRUE(untilRows(2));
    // After this the service no longer has a.mp3 but has c.mp3; the refresh keeps a.mp3 and
    // appends c.mp3 at the end.
    fake().removeEntry(gone);
    fake().addFile("root", "c.mp3", "c");
    ASSERT_TRUE(driver.pullToRefresh());
    ASSERT_TRUE(untilRows(3));
    EXPECT_EQ(rowTitles(), (Names{"a.mp3", "b.mp3", "c.mp3"}));
    // The refresh control has to stop spinning once the merge is done.
    ASSERT_TRUE(until([&] { return !topBrowser()->refreshControl->isRefreshing(); }));
}

TEST_F(ODXItemCollectionViewControllerTest, AFailedListingAlertsAndKeepsTheList) {
    service->storeEarlierSignIn();
    fake().addFile("root", "a.mp3", "a");
    auto browser = showRoot();
    ASSERT_TRUE(untilRows(1));
    struct Case {
        int status;
        int count; // a refused token is refused again after the renewal
        std::string title, message;
    };
    // 429 shares the bad-request title and 503 the general one, so the title follows the status
    // range, not the exact code.
    for (const auto& testCase : {Case{401, 2, "There was an error in the sign-in flow!", "Expired."},
                                 Case{429, 1, "Oops, we sent a bad request!", "Too many requests."},
                                 Case{503, 1, "Uh oh, an error occurred!", "Try later."}}) {
        SCOPED_TRACE(testCase.status);
        // The case's message is spliced into the JSON error body, and the alert has to show it
        // unchanged.
        fake().graphServer().answerNextRequestsWith(testCase.count, testCase.status,
                                                    R"({"error":{"code":"x","message":")" + testCase.message +
                                                        R"("}})");
        ASSERT_TRUE(driver.pullToRefresh());
        // The alert, then an empty page merged, which ends the refresh.
        ASSERT_TRUE(untilAlert(testCase.title));
        EXPECT_EQ(alertMessage(), testCase.message);
        ASSERT_TRUE(until([&] { return !browser->refreshControl->isRefreshing(); }));
        // A failed refresh keeps the row already listed.
        EXPECT_EQ(rowTitles(), Names{"a.mp3"});
        ASSERT_TRUE(driver.tapAlertButton("OK"));
    }
}

TEST_F(ODXItemCollectionViewControllerTest, ARevokedSignInAlertsAndOffersSignInAgain) {
    service->storeEarlierSignIn();
    fake().addFile("root", "a.mp3", "a");
    auto browser = showRoot();
    ASSERT_TRUE(untilRows(1));
    // Expiring the access tokens forces a renewal, and revoking the refresh tokens makes that
    // renewal fail, which counts as a failed sign-in.
    fake().expireAccessTokens();
    fake().revokeRefreshTokens();
    ASSERT_TRUE(driver.pullToRefresh());
    ASSERT_TRUE(untilAlert("There was an error in the sign-in flow!"));
    // After that failure the browser drops its client, empties the rows, offers sign-in and
    // deletes the stored refresh token.
    ASSERT_TRUE(until([&] { return !browser->client; }));
    EXPECT_EQ(rowTitles(), Names{});
    EXPECT_EQ(browser->navigationItem().rightBarButtonItem(), browser->signIn);
    EXPECT_FALSE(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)));
}

TEST_F(ODXItemCollectionViewControllerTest, RowsShowNameDateAndSizeAndFoldersTheirIcon) {
    service->storeEarlierSignIn();
    // 1572864 bytes is 1.5 × 1048576, so it must read as 1.5 MB; the 2048 bytes below read as 2
    // KB.
    fake().addFile("root", "long.mp3", std::string(1572864, 'l'));
    fake().addFile("root", "short.txt", std::string(2048, 's'));
    fake().addFolder("root", "Music");
    showRoot();
    ASSERT_TRUE(untilRows(3));
    // The subtitle is "Modified: " and a date, then two spaces and the size.
    EXPECT_TRUE(rowSubtitle(0).starts_with("Modified: ")) << rowSubtitle(0);
    EXPECT_TRUE(rowSubtitle(0).ends_with("  1.5 MB")) << rowSubtitle(0);
    EXPECT_TRUE(rowSubtitle(1).ends_with("  2 KB")) << rowSubtitle(1);
    auto browser = topBrowser();
    // IndexPath takes the row first, so {2, 0} is the third row, which the test expects to be the
    // folder added third.
    auto folderRow =
        std::dynamic_pointer_cast<CloudFile>(browser->cellForRowAtIndexPath(*browser->tableView, {2, 0}));
    EXPECT_EQ(folderRow->icon->image->name(), "Folder_cloud");
    EXPECT_EQ(folderRow->bgImageView->accessibilityLabel, "Music");
    EXPECT_EQ(folderRow->bgImageView->accessibilityTraits, UIAccessibilityTraitButton);
    auto fileRow =
        std::dynamic_pointer_cast<CloudFile>(browser->cellForRowAtIndexPath(*browser->tableView, {0, 0}));
    EXPECT_EQ(fileRow->icon->image->name(), "cloud_sound");
}

TEST_F(ODXItemCollectionViewControllerTest, AFolderOpensInABrowserGivenTheSameUploadsClientAndFolder) {
    service->storeEarlierSignIn();
    fake().addFolder("root", "Music");
    auto uploads = std::make_shared<UploadList>();
    uploads->push_back(std::make_shared<File>(URL::fileURLWithPath(documents() + "/take.mp3")));
    auto root = showRoot(uploads);
    ASSERT_TRUE(untilRows(1));
    // At the root, upload stays off even with files waiting.
    EXPECT_FALSE(root->upload->enabled);
    auto music = openFolder("Music");
    ASSERT_TRUE(music);
    // shared_ptr equality compares identity, so the folder's browser must share the very same
    // upload list and client, not copies of them.
    EXPECT_EQ(music->arrUpload, uploads);
    EXPECT_EQ(music->client, root->client);
    EXPECT_EQ(music->currentPath, root->currentPath);
    EXPECT_EQ(music->currentItem->name, "Music");
    // Below the root, with files waiting, upload turns on.
    EXPECT_TRUE(music->upload->enabled);
}

TEST_F(ODXItemCollectionViewControllerTest, UploadStaysOffBelowTheRootWithNothingToUpload) {
    service->storeEarlierSignIn();
    fake().addFolder("root", "Music");
    // An empty upload list counts as nothing to upload, so upload stays off even below the root.
    showRoot(std::make_shared<UploadList>());
    ASSERT_TRUE(untilRows(1));
    auto music = openFolder("Music");
    ASSERT_TRUE(music);
    EXPECT_FALSE(music->upload->enabled);
}

TEST_F(ODXItemCollectionViewControllerTest, SigningOutEmptiesTheScreenAndUploadThenSendsNothing) {
    const std::string refreshToken = service->storeEarlierSignIn();
    fake().addFolder("root", "Music");
    writeTextFile(documents() + "/take.mp3", "take");
    auto uploads = std::make_shared<UploadList>();
    uploads->push_back(std::make_shared<File>(URL::fileURLWithPath(documents() + "/take.mp3")));
    showRoot(uploads);
    ASSERT_TRUE(untilRows(1));
    auto music = openFolder("Music");
    // Signing out from the Music browser resets that browser in place rather than popping back to
    // the root.
    ASSERT_TRUE(driver.tap("onedrive.logoutButton"));
    ASSERT_TRUE(until([&] { return !music->client; }));
    EXPECT_EQ(rowTitles(), Names{});
    EXPECT_EQ(music->title(), "OneDrive");
    // The back button is hidden, so the signed-out screen cannot return to the root's stale list.
    EXPECT_TRUE(music->navigationItem().hidesBackButton);
    EXPECT_EQ(music->navigationItem().rightBarButtonItem(), music->signIn);
    EXPECT_FALSE(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)));

    // Anything the upload button sent after sign-out would raise the count taken here.
    const std::size_t requestsBefore = fake().graphServer().requestCount();
    ASSERT_TRUE(driver.tap("onedrive.uploadButton"));
    // Moving the test clock gives any delayed upload the chance to fire before the count is
    // compared.
    time.advance(1);
    driver.settle();
    EXPECT_EQ(fake().graphServer().requestCount(), requestsBefore);
    EXPECT_EQ(alertTitle(), "");
    EXPECT_EQ(topBrowser(), music);
}

TEST_F(ODXItemCollectionViewControllerTest,
       TheHomeScreenOpensTheBrowserWithItsFolderAndForAnUploadItsSelection) {
    service->storeEarlierSignIn();
    auto home = std::dynamic_pointer_cast<HomeVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("HomeVC"));
    ASSERT_TRUE(home);
    driver.show(home, ScreenDriver::Wrapping::navigationController);
    // The fixture's navigation is set to the home screen's controller so the browser pushed from
    // it can be found and popped.
    navigation = home->navigationController();
    home->currentPath = documents() + "/ICloud";
    home->arrTemp = {std::make_shared<File>(URL::fileURLWithPath(documents() + "/one.mp3")),
                     std::make_shared<File>(URL::fileURLWithPath(documents() + "/two.mp3"))};
    // The same home screen opens the browser once for download and once for upload, popping it
    // after each pass.
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload);
        home->isUploadCloud = upload;
        const auto listingsBefore = fake().graphServer().requestCount();
        // openOneDrive passes the home's currentPath, and when isUploadCloud is set it passes
        // arrTemp as well.
        home->openOneDrive();
        ASSERT_TRUE(until([&] { return topBrowser() != nullptr; }));
        auto browser = topBrowser();
        // The listing goes out once the token renewal, which writes the keychain, is over.
        ASSERT_TRUE(until([&] { return fake().graphServer().requestCount() > listingsBefore; }));
        EXPECT_EQ(browser->title(), "OneDrive");
        EXPECT_EQ(browser->currentPath, documents() + "/ICloud");
        if (upload) {
            ASSERT_TRUE(browser->arrUpload);
            // The lists are compared by their file paths, not by pointer.
            EXPECT_EQ(uploadPaths(*browser->arrUpload), uploadPaths(home->arrTemp));
        } else {
            EXPECT_FALSE(browser->arrUpload);
        }
        navigation->popViewControllerAnimated(false);
        driver.settle();
    }
}

TEST_F(ODXItemCollectionViewControllerTest, CloseMakesANewHomeScreenTheWindowsRoot) {
    service->storeEarlierSignIn();
    auto browser = showRoot();
    // An enabled logout shows that the stored sign-in was restored before closing.
    ASSERT_TRUE(until([&] { return browser->logout->enabled; }));
    auto window = browser->view()->window();
    // Close replaces the window's root with a new navigation controller holding only a HomeVC, and
    // the browser's view leaves the window.
    ASSERT_TRUE(driver.tap("onedrive.closeButton"));
    auto root = std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
    ASSERT_TRUE(root);
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeVC>(root->topViewController()));
    EXPECT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(browser->view()->window());
}

} // namespace
