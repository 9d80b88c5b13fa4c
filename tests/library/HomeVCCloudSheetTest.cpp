#include "cloud/box/BoxNetViewController.h"
#include "cloud/drive/GoogleDriveListingViewController.h"
#include "cloud/dropbox/DropBoxFilesVC.h"
#include "cloud/onedrive/ODXItemCollectionViewController.h"
#include "cloud/sugarsync/SugarsyncListVC.h"
#include "cloud/sugarsync/SugarsyncLoginVC.h"
#include "library/CloudSheetVC.h"
#include "library/HomeScreenTestSupport.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/system/Reachability.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/DocumentsLayout.h"
#include "shared/SettingsKeys.h"
#include "support/DropboxTestSupport.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Paths = std::vector<std::string>;

class HomeCloudSheetTest : public HomeScreenTest {
  protected:
    void SetUp() override {
        HomeScreenTest::SetUp();
        Reachability::setProbe([] { return Reachability::Flags{true, false, false}; });
        dropbox = std::make_unique<DropboxFakeService>();
        dropbox->signIn();
        writeTextFile(local("a.mp3"), "a");
        writeTextFile(local("b.mp3"), "b");
        show();
        home->sortOptionSelected(SortCriteria::name);
        driver.settle();
    }
    void TearDown() override {
        Reachability::setProbe({});
        HomeScreenTest::TearDown();
        dropbox.reset();
    }

    // Selects b, then a, and opens the upload sheet.
    void openUploadSheet() {
        ASSERT_TRUE(driver.tap("home.editButton"));
        ASSERT_TRUE(driver.tapRow(0, 1));
        ASSERT_TRUE(driver.tapRow(0, 0));
        ASSERT_TRUE(driver.tap("home.uploadButton"));
        ASSERT_TRUE(std::dynamic_pointer_cast<CloudSheetVC>(home->presentedViewController()));
    }
    template <class Screen> std::shared_ptr<Screen> pushed() const {
        return std::dynamic_pointer_cast<Screen>(navigation->topViewController());
    }
    template <class Screen> std::shared_ptr<Screen> presentedInNavigation() const {
        auto wrapper =
            std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
        if (!wrapper) return nullptr;
        EXPECT_EQ(wrapper->modalPresentationStyle, UIModalPresentationStyle::fullScreen);
        return std::dynamic_pointer_cast<Screen>(wrapper->topViewController());
    }
    Paths selectedInOrder() const { return {local("b.mp3"), local("a.mp3")}; }
    // Pops the browser on top and closes the alert its sign-in may have shown (Google Drive and OneDrive
    // have no registration here).
    void leaveBrowser() {
        navigation->popViewControllerAnimated(false);
        driver.settle();
        if (auto alert = driver.alert(); alert && !alert->actions().empty()) {
            EXPECT_TRUE(driver.tapAlertButton(alert->actions().front()->title));
        }
    }

    std::unique_ptr<DropboxFakeService> dropbox;
};

TEST_F(HomeCloudSheetTest, SheetWordsFollowTheDirection) {
    openUploadSheet();
    auto sheet = std::dynamic_pointer_cast<CloudSheetVC>(home->presentedViewController());
    EXPECT_FALSE(sheet->isDownload);
    EXPECT_EQ(sheet->lbl_downloadfiles->text, NSLocalizedString("Upload"));
    ASSERT_TRUE(driver.tap("cloud.cancelButton"));
    EXPECT_FALSE(home->presentedViewController());

    // Edit mode slid the record bar, with its Download button, out of view: Done brings it back.
    ASSERT_TRUE(driver.tap("home.doneButton"));
    ASSERT_TRUE(driver.tap("home.downloadButton"));
    sheet = std::dynamic_pointer_cast<CloudSheetVC>(home->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->lbl_downloadfiles->text, NSLocalizedString("Download_Files"));
}

TEST_F(HomeCloudSheetTest, OnAPhoneTheSheetRestsAtTheBottomAt230PointsWithAGrabber) {
    openUploadSheet();
    auto sheet = home->presentedViewController();
    EXPECT_EQ(sheet->modalPresentationStyle, UIModalPresentationStyle::pageSheet);
    auto placement = sheet->sheetPresentationController();
    ASSERT_TRUE(placement);
    ASSERT_EQ(placement->detents.size(), 1u);
    EXPECT_EQ(placement->detents.front().identifier, "custom230");
    EXPECT_EQ(placement->detents.front().height, 230);
    EXPECT_TRUE(placement->prefersGrabberVisible);
    EXPECT_EQ(placement->preferredCornerRadius, 20);
    EXPECT_TRUE(placement->prefersScrollingExpandsWhenScrolledToEdge);
    const CGRect window = home->view()->window()->bounds();
    EXPECT_EQ(sheet->view()->frame().height(), 230);
    EXPECT_EQ(sheet->view()->frame().origin.y, window.height() - 230);
    ASSERT_TRUE(driver.tap("cloud.cancelButton"));

    ASSERT_TRUE(driver.tap("home.doneButton"));
    ASSERT_TRUE(driver.tap("home.downloadButton"));
    placement = home->presentedViewController()->sheetPresentationController();
    ASSERT_TRUE(placement);
    EXPECT_FALSE(placement->prefersScrollingExpandsWhenScrolledToEdge);
}

TEST_F(HomeCloudSheetTest, UploadsHandTheSelectionInSelectionOrder) {
    // Each browser is let go before the next tap, so none of its own work (a sign-in alert) comes later.
    {
        openUploadSheet();
        ASSERT_TRUE(driver.tap("cloud.box"));
        auto box = pushed<BoxNetViewController>();
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isUploadFiles);
        EXPECT_EQ(box->arrUploadFiles, home->arrTemp) << "Box gets the selection's own Files";
        EXPECT_EQ(uploadPaths(box->arrUploadFiles), selectedInOrder());
        EXPECT_LT(home->fileOperationView->frame().origin.x, 0) << "the bar slid out";
        EXPECT_TRUE(home->tblViewMp3Files->isEditing()) << "edit mode stays";
        leaveBrowser();
    }

    {
        openUploadSheet();
        ASSERT_TRUE(driver.tap("cloud.dropbox"));
        auto dropbox = pushed<DropBoxFilesVC>();
        ASSERT_TRUE(dropbox);
        EXPECT_EQ(dropbox->DropboxViewControllerFileOperationType(), 1);
        EXPECT_EQ(dropbox->arrFilesToUpload, home->arrTemp);
        leaveBrowser();
    }

    {
        openUploadSheet();
        ASSERT_TRUE(driver.tap("cloud.googleDrive"));
        auto drive = pushed<GoogleDriveListingViewController>();
        ASSERT_TRUE(drive);
        EXPECT_TRUE(drive->isUploadFiles);
        EXPECT_EQ(uploadPaths(drive->arrFilesToUpload), selectedInOrder());
        leaveBrowser();
    }

    {
        openUploadSheet();
        ASSERT_TRUE(driver.tap("cloud.oneDrive"));
        auto oneDrive = pushed<ODXItemCollectionViewController>();
        ASSERT_TRUE(oneDrive && oneDrive->arrUpload);
        EXPECT_EQ(uploadPaths(*oneDrive->arrUpload), selectedInOrder());
        EXPECT_EQ(delegate->strFullPath, documents());
        leaveBrowser();
    }

    NSUserDefaults::standardUserDefaults().setString("me@example.com", "SugarSyncUserName");
    openUploadSheet();
    ASSERT_TRUE(driver.tap("cloud.sugarSync"));
    auto sugarSync = presentedInNavigation<SugarsyncListVC>();
    ASSERT_TRUE(sugarSync && sugarSync->arrFilesToUpload);
    EXPECT_EQ(uploadPaths(*sugarSync->arrFilesToUpload), selectedInOrder());
}

TEST_F(HomeCloudSheetTest, ComingBackFromABrowserLeavesEditModeSoNoUnseenSelectionIsDeleted) {
    ASSERT_TRUE(driver.tap("home.editButton"));
    ASSERT_TRUE(driver.tapRow(0, 0));
    ASSERT_TRUE(driver.tap("home.uploadButton"));
    ASSERT_TRUE(driver.tap("cloud.box"));
    ASSERT_TRUE(pushed<BoxNetViewController>());
    leaveBrowser();
    EXPECT_FALSE(home->tblViewMp3Files->isEditing());
    EXPECT_TRUE(home->arrTemp.empty());

    ASSERT_TRUE(driver.tap("home.editButton"));
    ASSERT_TRUE(driver.tapRow(0, 1));
    ASSERT_TRUE(driver.tap("home.deleteButton"));
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_TRUE(std::filesystem::exists(local("a.mp3"))) << "the selection made before Box was let go";
    EXPECT_FALSE(std::filesystem::exists(local("b.mp3")));
}

TEST_F(HomeCloudSheetTest, DownloadsGetTheDocumentsFolderOrItsICloudFolder) {
    for (const bool iCloudSync : {false, true}) {
        SCOPED_TRACE(iCloudSync);
        NSUserDefaults::standardUserDefaults().setBool(iCloudSync, SettingsKey::iCloudSync);
        const std::string expected = iCloudSync ? documents() + "/ICloud" : documents();
        {
            ASSERT_TRUE(driver.tap("home.downloadButton"));
            ASSERT_TRUE(driver.tap("cloud.dropbox"));
            auto dropbox = pushed<DropBoxFilesVC>();
            ASSERT_TRUE(dropbox);
            EXPECT_EQ(dropbox->DropboxViewControllerFileOperationType(), 0);
            EXPECT_EQ(dropbox->currentpath, expected);
            leaveBrowser();
        }

        {
            ASSERT_TRUE(driver.tap("home.downloadButton"));
            ASSERT_TRUE(driver.tap("cloud.googleDrive"));
            auto drive = pushed<GoogleDriveListingViewController>();
            ASSERT_TRUE(drive);
            EXPECT_FALSE(drive->isUploadFiles);
            EXPECT_EQ(drive->downloadPath, expected);
            leaveBrowser();
        }

        {
            ASSERT_TRUE(driver.tap("home.downloadButton"));
            ASSERT_TRUE(driver.tap("cloud.oneDrive"));
            auto oneDrive = pushed<ODXItemCollectionViewController>();
            ASSERT_TRUE(oneDrive);
            EXPECT_EQ(oneDrive->currentPath, expected);
            EXPECT_FALSE(oneDrive->arrUpload);
            leaveBrowser();
        }

        {
            ASSERT_TRUE(driver.tap("home.downloadButton"));
            ASSERT_TRUE(driver.tap("cloud.box"));
            auto box = pushed<BoxNetViewController>();
            ASSERT_TRUE(box);
            EXPECT_FALSE(box->isUploadFiles);
            leaveBrowser();
        }
    }
}

TEST_F(HomeCloudSheetTest, TagsWithoutAServiceOpenNothing) {
    for (const int tag : {3, 5, 9}) {
        SCOPED_TRACE(tag);
        auto button = std::make_shared<UIButton>();
        button->tag = tag;
        home->cloudButtonClicked(button);
        driver.settle();
        EXPECT_EQ(navigation->topViewController(), home);
        EXPECT_FALSE(navigation->presentedViewController());
        EXPECT_FALSE(home->presentedViewController());
    }
}

TEST_F(HomeCloudSheetTest, SugarSyncWithoutAStoredUserOpensTheSignInScreen) {
    ASSERT_TRUE(driver.tap("home.downloadButton"));
    ASSERT_TRUE(driver.tap("cloud.sugarSync"));
    EXPECT_TRUE(presentedInNavigation<SugarsyncLoginVC>());
}

TEST_F(HomeCloudSheetTest, SugarSyncWithoutNetworkShowsTheNetworkAlert) {
    NSUserDefaults::standardUserDefaults().setString("me@example.com", "SugarSyncUserName");
    Reachability::setProbe([] { return Reachability::Flags{}; });
    ASSERT_TRUE(driver.tap("home.downloadButton"));
    ASSERT_TRUE(driver.tap("cloud.sugarSync"));
    auto alert = driver.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle, NSLocalizedString("network_alert_title"));
}

} // namespace
