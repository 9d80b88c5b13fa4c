#include "cloud/box/BOXSampleFolderViewController.h"

#include "cloud/box/BOXSampleProgressView.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TransientFileName.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "shared/AppServices.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"
#include "shared/CloudUtility.h"
#include "shared/DownloadFailureAlert.h"
#include "shared/FolderNamePrompt.h"
#include "shared/LandDownload.h"

#include <cstdio>

namespace {

// A bar item that shows a system image and is known by a label.
std::shared_ptr<UIBarButtonItem> systemItem(const std::string& label, const std::string& symbol,
                                            const std::shared_ptr<BOXSampleFolderViewController>& target) {
    auto item =
        UIBarButtonItem::initWithImage(UIImage::systemImageNamed(symbol), UIBarButtonItemStyle::plain, target,
                                       &BOXSampleFolderViewController::dismissView, "dismissView");
    item->accessibilityLabel = label;
    return item;
}

void makeAccessible(UIView& view, const std::string& name, UIAccessibilityTraits traits) {
    view.isAccessibilityElement = true;
    view.accessibilityLabel = name;
    view.accessibilityTraits = traits;
}

} // namespace

std::shared_ptr<BOXSampleFolderViewController>
BOXSampleFolderViewController::initWithClient(std::shared_ptr<BOXContentClient> client,
                                              std::string folderID) {
    auto screen = std::make_shared<BOXSampleFolderViewController>();
    screen->client = std::move(client);
    screen->folderID = std::move(folderID);
    return screen;
}

std::string BOXSampleFolderViewController::sizeText(std::int64_t bytes) {
    const float megabytes = static_cast<float>(bytes) / 1048576.0f;
    char text[64];
    if (megabytes >= 1) {
        std::snprintf(text, sizeof text, "%0.1f MB", static_cast<double>(megabytes));
    } else {
        std::snprintf(text, sizeof text, "%0.1f KB", static_cast<double>(megabytes * 1024));
    }
    return text;
}

// -- view life --

void BOXSampleFolderViewController::loadView() {
    tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::plain);
    tableView->dataSource = weakAs<UITableViewDataSource>();
    tableView->delegate = weakAs<UITableViewDelegate>();
    setView(tableView);
}

void BOXSampleFolderViewController::viewDidLoad() {
    tableView->tableFooterView = std::make_shared<UIView>(CGRectZero);
    auto self = sharedAs<BOXSampleFolderViewController>();
    refreshControl = std::make_shared<UIRefreshControl>();
    refreshControl->addTarget(self, &BOXSampleFolderViewController::retrieveItems, "retrieveItems",
                              UIControlEventValueChanged);
    tableView->refreshControl = refreshControl;
    appDelegate_ = appServices();
    if (isFirst) {
        auto cancel =
            UIBarButtonItem::initWithTitle("Cancel", UIBarButtonItemStyle::plain, self,
                                           &BOXSampleFolderViewController::dismissView, "dismissView");
        navigationItem().setLeftBarButtonItem(cancel);
    }
    uploadItem =
        UIBarButtonItem::initWithTitle("Upload", UIBarButtonItemStyle::plain, self,
                                       &BOXSampleFolderViewController::uploadAction, "uploadAction:");
    uploadItem->enabled = !arrFilesToUpload.empty();
    auto addFolder = UIBarButtonItem::initWithImage(
        UIImage::imageNamed("add_folder_cloud"), UIBarButtonItemStyle::plain, self,
        &BOXSampleFolderViewController::addFolderToCurrentPath, "addFolderToCurrentPath:");
    addFolder->accessibilityLabel = "Add Folder";
    auto logout = UIBarButtonItem::initWithTitle("Logout", UIBarButtonItemStyle::plain, self,
                                                 &BOXSampleFolderViewController::logoutCurrentUser,
                                                 "logoutCurrentUser");
    toolbarItems = {uploadItem,
                    UIBarButtonItem::flexibleSpace(),
                    addFolder,
                    UIBarButtonItem::flexibleSpace(),
                    logout,
                    UIBarButtonItem::flexibleSpace(),
                    systemItem("Stop", "xmark", self)};
    if (auto navigation = navigationController()) navigation->setToolbarHidden(false, false);

    retrieveItems();
    std::weak_ptr<BOXSampleFolderViewController> weak = self;
    client->folderInfo(folderID, [weak, listing = listing_](const std::optional<BOXItem>& item,
                                                            const std::optional<BOXError>& error) {
        auto screen = weak.lock();
        if (screen && error) screen->showListingError(*error, listing);
        if (!screen || !item) return;
        screen->folder = item;
        screen->navigationItem().title = item->name;
    });
}

void BOXSampleFolderViewController::viewWillAppear(bool) {
    counter = 0;
    if (auto navigation = navigationController()) navigation->setToolbarHidden(false, false);
}

void BOXSampleFolderViewController::viewWillDisappear(bool) {
    if (request) request->cancel();
    request = nullptr;
}

// -- listing --

void BOXSampleFolderViewController::retrieveItems() {
    ASSERT_MAIN_THREAD();
    refreshControl->beginRefreshing();
    listingErrorShown_ = false;
    std::weak_ptr<BOXSampleFolderViewController> weak = sharedAs<BOXSampleFolderViewController>();
    request = client->folderItems(
        folderID, [weak, listing = ++listing_](const std::optional<std::vector<BOXItem>>& listed,
                                               const std::optional<BOXError>& error) {
            auto screen = weak.lock();
            if (!screen) return;
            if (listed) {
                screen->items = *listed;
                screen->tableView->reloadData();
            }
            screen->refreshControl->endRefreshing();
            if (error) screen->showListingError(*error, listing);
        });
}

void BOXSampleFolderViewController::showListingError(const BOXError& error, unsigned listing) {
    const bool fromKit = error.domain == BOXError::kitDomain;
    if ((fromKit && error.code == BOXErrorCode::requestCancelled) || listingErrorShown_ ||
        listing != listing_)
        return;
    // The folder's information and its listing fail together: one alert says it.
    listingErrorShown_ = true;
    CloudUtility::showAlrtWithTitle("Error", error.localizedDescription);
    // The service no longer takes the sign-in and the kit has forgotten it: leave, so the person signs in
    // again.
    if (fromKit && error.code == BOXErrorCode::notAuthenticated) logoutCurrentUser();
}

void BOXSampleFolderViewController::updateDataSourceWithNewFile(const BOXItem& item,
                                                                std::optional<std::size_t> index) {
    if (index && *index < items.size()) {
        items[*index] = item;
    } else {
        items.push_back(item);
    }
}

// -- table --

int BOXSampleFolderViewController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(items.size());
}

std::shared_ptr<UITableViewCell>
BOXSampleFolderViewController::cellForRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    const BOXItem& entry = items.at(static_cast<std::size_t>(indexPath.row));
    const std::string modified =
        entry.modifiedDate ? appDelegate_->getTheFormatDate(*entry.modifiedDate) : "";
    if (entry.isFolder()) {
        auto cell = UINib::nibWithNibName("CloudFolder")->firstViewOfClass<CloudFolder>(this);
        cell->title->text = entry.name;
        cell->subtitle->text = modified;
        makeAccessible(*cell->bgImageView, entry.name, UIAccessibilityTraitButton);
        return cell;
    }
    auto cell = UINib::nibWithNibName("CloudFile")->firstViewOfClass<CloudFile>(this);
    cell->title->text = entry.name;
    cell->icon->image = CloudUtility::getTheImage(pathExtension(entry.name));
    if (!cell->icon->image) cell->icon->image = UIImage::imageNamed("other");
    cell->subtitle->text = modified + "  " + sizeText(entry.size);
    if (!arrFilesToUpload.empty()) {
        cell->userInteractionEnabled = false;
        cell->title->enabled = false;
        cell->subtitle->enabled = false;
        cell->icon->userInteractionEnabled = false;
    }
    makeAccessible(*cell->bgImageView, entry.name, UIAccessibilityTraitNone);
    return cell;
}

void BOXSampleFolderViewController::didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    const BOXItem entry = items.at(static_cast<std::size_t>(indexPath.row));
    if (entry.isFolder()) {
        auto next = initWithClient(client, entry.modelID);
        next->logOutDelegate = logOutDelegate;
        next->strCurrentpath = strCurrentpath;
        next->arrFilesToUpload = arrFilesToUpload;
        if (auto navigation = navigationController()) navigation->pushViewController(next, true);
        return;
    }
    if (!arrFilesToUpload.empty()) return;
    entryToDownload_ = entry;
    alertDownload_ = std::make_shared<UIAlertView>(
        "", "Download " + entry.name, weakAs<UIAlertViewDelegate>(), "Yes", std::vector<std::string>{"No"});
    alertDownload_->tag = indexPath.row;
    alertDownload_->show();
}

void BOXSampleFolderViewController::commitEditingStyle(UITableView&, UITableViewCellEditingStyle style,
                                                       const IndexPath& indexPath) {
    if (style != UITableViewCellEditingStyle::deleteStyle) return;
    const BOXItem& entry = items.at(static_cast<std::size_t>(indexPath.row));
    entryToDelete_ = entry;
    alertDelete_ = std::make_shared<UIAlertView>(
        "", "This will delete \n" + entry.name + "\nAre you sure you wish to continue ?",
        weakAs<UIAlertViewDelegate>(), "Cancel", std::vector<std::string>{"Delete"});
    alertDelete_->tag = indexPath.row;
    alertDelete_->show();
}

// -- questions --

void BOXSampleFolderViewController::addFolderToCurrentPath() {
    auto prompt = showFolderNamePrompt(weakAs<UIAlertViewDelegate>());
    alertAddFolder_ = prompt.alert;
    alertTextFieldAddFolder_ = prompt.field;
}

void BOXSampleFolderViewController::didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {
    // The delete question's affirmative answer is its second button, "Delete".
    if (alertDelete_.get() == &alertView) {
        if (buttonIndex == 1 && entryToDelete_) deleteEntry(*entryToDelete_);
        return;
    }
    if (buttonIndex != 0) return;
    if (alertAddFolder_.get() == &alertView) {
        createFolderNamed(alertTextFieldAddFolder_ ? alertTextFieldAddFolder_->text : "");
    } else if (alertDownload_.get() == &alertView && entryToDownload_) {
        downloadEntry(*entryToDownload_);
    }
}

void BOXSampleFolderViewController::createFolderNamed(const std::string& name) {
    if (name.empty()) {
        CloudUtility::showAlrtWithTitle("Add Folder", "Enter Folder Name");
        return;
    }
    std::weak_ptr<BOXSampleFolderViewController> weak = sharedAs<BOXSampleFolderViewController>();
    client->createFolder(name, folderID,
                         [weak](const std::optional<BOXItem>&, const std::optional<BOXError>& error) {
                             auto screen = weak.lock();
                             if (error) {
                                 CloudUtility::showAlrtWithTitle("Error", error->localizedDescription);
                                 return;
                             }
                             if (screen) screen->retrieveItems();
                         });
}

void BOXSampleFolderViewController::deleteEntry(const BOXItem& entry) {
    std::weak_ptr<BOXSampleFolderViewController> weak = sharedAs<BOXSampleFolderViewController>();
    const auto finished = [weak](const std::optional<BOXError>& error) {
        if (error) {
            CloudUtility::showAlrtWithTitle("Error", error->localizedDescription);
            return;
        }
        if (auto screen = weak.lock()) screen->retrieveItems();
    };
    if (entry.isFolder()) {
        client->deleteFolder(entry.modelID, finished);
    } else {
        client->deleteFile(entry.modelID, finished);
    }
}

void BOXSampleFolderViewController::downloadEntry(const BOXItem& entry) {
    auto header = BOXSampleProgressView::initWithFrame(CGRect{{0, 0}, {tableView->frame().size.width, 50}});
    tableView->tableHeaderView = header;
    // The kit writes a hidden file in the folder; landing it never replaces a file (a taken name gets the
    // next free one) and refuses a name that would lead elsewhere.
    if (!landingPath(strCurrentpath, entry.name))
        return showDownloadFailure(entry.name,
                                   "it cannot be a file name in " + lastPathComponent(strCurrentpath));
    const std::string temporaryPath = strCurrentpath + "/" + transientFileName(TransientRoad::box);
    const auto declared = DeclaredSize::ofPositive(entry.size);
    appDelegate_->setUpProgressViewWithTitle("Download Progress", entry.name);
    appDelegate_->showDownloadProgressinView();
    std::weak_ptr<BOXSampleFolderViewController> weak = sharedAs<BOXSampleFolderViewController>();
    auto appDelegate = appDelegate_;
    client->downloadFile(
        entry.modelID, temporaryPath,
        [appDelegate](std::int64_t received, std::int64_t expected) {
            if (expected > 0)
                appDelegate->setProgressOfFileOperation(static_cast<float>(received) /
                                                        static_cast<float>(expected));
        },
        [weak, appDelegate, temporaryPath, folder = strCurrentpath, name = entry.name,
         declared](const std::optional<BOXError>& error) {
            appDelegate->removeProgressview();
            if (error) return showDownloadFailure(name, error->localizedDescription);
            if (auto landed = landDownload(temporaryPath, folder, name, declared,
                                           {TakenName::nextFreeName, ICloudCopy::whileICloudSyncIsOn});
                !landed) {
                consoleLog("Download failed: " + landed.error().localizedDescription);
                showDownloadFailure(name, landed.error().localizedDescription);
            }
            if (auto screen = weak.lock()) screen->tableView->tableHeaderView = nullptr;
        },
        declared.bytes);
}

// -- upload --

void BOXSampleFolderViewController::uploadAction() {
    if (counter < 0 || static_cast<std::size_t>(counter) >= arrFilesToUpload.size()) {
        retrieveItems();
        dismissView();
        return;
    }
    const std::string path = arrFilesToUpload[static_cast<std::size_t>(counter)];
    const auto bytes = NSFileManager::defaultManager().contentsAtPath(path);
    if (!bytes) {
        ++counter;
        uploadAction();
        return;
    }
    const std::string name = lastPathComponent(path);
    appDelegate_->setUpProgressViewWithTitle("Uploading Progress", name);
    appDelegate_->showDownloadProgressinView();
    std::weak_ptr<BOXSampleFolderViewController> weak = sharedAs<BOXSampleFolderViewController>();
    auto appDelegate = appDelegate_;
    client->uploadFile(
        folderID, *bytes, name, true,
        [appDelegate](std::int64_t sent, std::int64_t expected) {
            if (expected > 0)
                appDelegate->setProgressOfFileOperation(static_cast<float>(sent) /
                                                        static_cast<float>(expected));
        },
        [weak, appDelegate](const std::optional<BOXItem>& item, const std::optional<BOXError>&) {
            appDelegate->removeProgressview();
            auto screen = weak.lock();
            if (!screen) return;
            if (item) {
                screen->updateDataSourceWithNewFile(*item, std::nullopt);
                screen->tableView->reloadData();
            }
            ++screen->counter;
            screen->uploadAction();
        });
}

// -- leaving --

void BOXSampleFolderViewController::logoutCurrentUser() {
    if (auto owner = logOutDelegate.lock()) {
        owner->logoutUser();
    } else if (client) {
        client->logOut();
    }
    dismissView();
}

void BOXSampleFolderViewController::dismissView() {
    if (auto navigation = navigationController()) {
        navigation->dismissViewControllerAnimated(true);
    } else {
        dismissViewControllerAnimated(true);
    }
}
