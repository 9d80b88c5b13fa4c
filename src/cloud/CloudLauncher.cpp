#include "cloud/CloudLauncher.h"

#include "cloud/box/BOXSampleFolderViewController.h"
#include "cloud/box/BoxNetViewController.h"
#include "cloud/drive/FileListingViewController.h"
#include "cloud/drive/GoogleDriveListingViewController.h"
#include "cloud/dropbox/DropBoxFilesVC.h"
#include "cloud/onedrive/ODXItemCollectionViewController.h"
#include "cloud/sugarsync/SugarsyncListVC.h"
#include "cloud/sugarsync/SugarsyncLoginVC.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/kits/box/BOXContentClient.h"
#include "platform/kits/dropbox/DBClientsManager.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "shared/AppServices.h"
#include "shared/CloudUtility.h"

CloudLauncher::CloudLauncher(CloudHandOver handOver, std::weak_ptr<UIViewController> presenter)
    : handOver_(std::move(handOver)), presenter_(std::move(presenter)) {}

void CloudLauncher::show(const std::shared_ptr<UIViewController>& browser, Showing showing,
                         UIModalPresentationStyle style) const {
    auto presenter = presenter_.lock();
    auto navigation = presenter ? presenter->navigationController() : nullptr;
    if (!navigation) return;
    if (showing == Showing::pushed) return navigation->pushViewController(browser, true);
    auto wrapper = UINavigationController::initWithRootViewController(browser);
    wrapper->navigationBar()->translucent = false;
    wrapper->modalPresentationStyle = style;
    navigation->presentViewController(wrapper, true);
}

void CloudLauncher::openBox() const {
    auto box = std::dynamic_pointer_cast<BoxNetViewController>(
        UIStoryboard::storyboardWithName("BoxNetSB")
            ->instantiateViewControllerWithIdentifier("BoxNetViewController"));
    if (!box) return;
    box->setTitle(std::string(cloudServiceRow(CloudService::box).name));
    box->isUploadFiles = handOver_.isUpload();
    box->arrUploadFiles = handOver_.uploadList;
    show(box, Showing::pushed);
}

void CloudLauncher::openOlderBox(const std::shared_ptr<BOXContentClient>& client,
                                 std::weak_ptr<LogOutDelegarte> logOut) const {
    auto folder = BOXSampleFolderViewController::initWithClient(client, "0");
    folder->strCurrentpath = handOver_.localFolder;
    folder->logOutDelegate = std::move(logOut);
    if (handOver_.isUpload()) {
        folder->isFirst = true;
        folder->arrFilesToUpload = uploadPaths(handOver_.uploadList);
    }
    show(folder, Showing::presentedInNavigation, UIModalPresentationStyle::fullScreen);
}

bool CloudLauncher::authorizeDropboxIfNeeded() const {
    if (DBClientsManager::authorizedClient()) return false;
    // The page opens in the browser; the person taps again once signed in.
    DBClientsManager::authorizeFromController(
        [](const URL& url) { UIApplication::sharedApplication().openURL(url); });
    return true;
}

void CloudLauncher::openDropbox(Showing showing) const {
    if (authorizeDropboxIfNeeded()) return;
    auto dropbox = std::make_shared<DropBoxFilesVC>();
    if (handOver_.isUpload()) {
        dropbox->setDropboxViewControllerFileOperationType(1);
        dropbox->arrFilesToUpload = handOver_.uploadList;
    } else {
        dropbox->setDropboxViewControllerFileOperationType(0);
        dropbox->currentpath = handOver_.localFolder;
    }
    show(dropbox, showing);
}

void CloudLauncher::openGoogleDrive() const {
    auto drive = std::make_shared<GoogleDriveListingViewController>();
    drive->downloadPath = handOver_.localFolder;
    drive->isUploadFiles = handOver_.isUpload();
    if (!handOver_.uploadList.empty()) drive->arrFilesToUpload = uploadPathsList();
    show(drive, Showing::pushed);
}

void CloudLauncher::openOlderGoogleDrive(const std::shared_ptr<GIDAuthorizer>& authorizer) const {
    auto browser = std::make_shared<FileListingViewController>();
    browser->downloadPath = handOver_.localFolder;
    if (handOver_.isUpload()) browser->arrFilesToUpload = uploadPaths(handOver_.uploadList);
    show(browser, Showing::presentedInNavigation);
    // The sign-in has no screen of its own left to dismiss.
    browser->finishedWithAuth(nullptr, authorizer, std::nullopt);
}

void CloudLauncher::openSugarSync(UIModalPresentationStyle style) const {
    const auto userName =
        NSUserDefaults::standardUserDefaults().stringForKey("SugarSyncUserName").value_or("");
    if (userName.empty())
        return show(std::make_shared<SugarsyncLoginVC>(), Showing::presentedInNavigation, style);
    if (!CloudUtility::connectedToNetwork()) {
        auto alert = UIAlertController::alertControllerWithTitle(NSLocalizedString("network_alert_title"),
                                                                 NSLocalizedString("network_alert_message"),
                                                                 UIAlertControllerStyle::alert);
        alert->addAction(
            UIAlertAction::actionWithTitle(NSLocalizedString("Ok"), UIAlertActionStyle::defaultStyle));
        if (auto presenter = presenter_.lock()) presenter->presentViewController(alert, true);
        return;
    }
    auto list = std::make_shared<SugarsyncListVC>();
    if (handOver_.isUpload()) {
        if (!handOver_.uploadList.empty())
            list->arrFilesToUpload = std::make_shared<UploadList>(uploadPathsList());
    } else {
        list->currentPath = handOver_.localFolder;
    }
    show(list, Showing::presentedInNavigation, style);
}

void CloudLauncher::openOneDrive() const {
    auto browser = std::make_shared<ODXItemCollectionViewController>();
    browser->currentPath = handOver_.localFolder;
    if (auto services = appServices()) services->setStrFullPath(handOver_.localFolder);
    if (handOver_.isUpload()) browser->arrUpload = std::make_shared<UploadList>(uploadPathsList());
    show(browser, Showing::pushed);
}
