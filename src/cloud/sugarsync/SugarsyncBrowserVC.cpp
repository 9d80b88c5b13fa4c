#include "cloud/sugarsync/SugarsyncBrowserVC.h"

#include "cloud/sugarsync/SugarsyncFilesVC.h"
#include "cloud/sugarsync/SugarsyncLoginVC.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TransientFileName.h"
#include "platform/net/URLError.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "shared/AppServices.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"
#include "shared/CloudUtility.h"
#include "shared/DownloadFailureAlert.h"
#include "shared/FolderNamePrompt.h"
#include "shared/LandDownload.h"
#include "shared/ToolbarButtons.h"

#include <cstdio>

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

} // namespace

// -- view --

void SugarsyncBrowserVC::loadView() {
    const CGRect screen = UIScreen::mainScreen().bounds();
    auto view = std::make_shared<UIView>(screen);
    tblView = std::make_shared<UITableView>(CGRectMake(0, 0, screen.width(), screen.height() - toolbarHeight),
                                            UITableViewStyle::plain);
    tblView->rowHeight = 60;
    tblView->accessibilityIdentifier = "sugarsync.table";
    tblView->dataSource = sharedAs<SugarsyncBrowserVC>();
    tblView->delegate = sharedAs<SugarsyncBrowserVC>();
    view->addSubview(tblView);
    setView(view);
}

void SugarsyncBrowserVC::setUpBars(bool withSubFolderCancel) {
    appDelegate = appServices();
    const UIColor tint = CloudUtility::getColor("c8252c");
    if (auto navigation = navigationController()) navigation->navigationBar()->tintColor = tint;
    if (withSubFolderCancel) {
        auto cancelItem = UIBarButtonItem::initWithTitle(
            NSLocalizedString("Cancel"), UIBarButtonItemStyle::plain, sharedAs<SugarsyncBrowserVC>(),
            &SugarsyncBrowserVC::cancel, "cancel");
        cancelItem->accessibilityIdentifier = "sugarsync.cancel";
        navigationItem().setRightBarButtonItem(cancelItem);
    }
    // The toolbar: Upload, new folder, Logout and Stop, left to right.
    const CGRect bounds = view()->bounds();
    auto toolbar = std::make_shared<UIView>(
        CGRectMake(0, bounds.height() - toolbarHeight, bounds.width(), toolbarHeight));
    toolbar->backgroundColor = tint;
    using Browser = SugarsyncBrowserVC;
    auto self = sharedAs<Browser>();
    uploadButton = addToolbarButton(*toolbar, 0, 4, "Upload", "sugarsync.upload");
    uploadButton->addTarget(self, &Browser::uploadFileHere, "uploadFileHere", UIControlEventTouchUpInside);
    auto addFolder = addToolbarButton(*toolbar, 1, 4, "", "sugarsync.addFolder");
    addFolder->setImage(UIImage::imageNamed("add_folder_cloud"), UIControlStateNormal);
    addFolder->accessibilityLabel = "Add Folder";
    addFolder->addTarget(self, &Browser::addFolderToCurrentPath,
                         "addFolderToCurrentPath:", UIControlEventTouchUpInside);
    auto logout = addToolbarButton(*toolbar, 2, 4, "Logout", "sugarsync.logout");
    logout->addTarget(self, &Browser::logoutCurrentUser, "logoutCurrentUser", UIControlEventTouchUpInside);
    auto stop = addToolbarButton(*toolbar, 3, 4, "Stop", "sugarsync.stop");
    stop->addTarget(self, &Browser::cancel, "cancel", UIControlEventTouchUpInside);
    view()->addSubview(toolbar);
}

void SugarsyncBrowserVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    view()->backgroundColor = CloudUtility::getColor("ececec");
}

std::shared_ptr<SugarSyncClient> SugarsyncBrowserVC::client() const {
    return appDelegate ? appDelegate->sharedSugarSyncClient() : nullptr;
}

void SugarsyncBrowserVC::tellListingFailure(const std::optional<SugarSyncError>& error) {
    if (!error) return;
    const std::string reason = error->localizedDescription.value_or("");
    consoleLog("Listing failed: " + (reason.empty() ? std::string("no answer") : reason));
}

void SugarsyncBrowserVC::showEntries(const std::vector<SugarSyncFolderEntry>& entries) {
    for (const auto& entry : entries) {
        // By the kind the client read, never by the shape of the entry's address.
        if (const auto* folder = std::get_if<std::shared_ptr<SugarSyncCollection>>(&entry)) {
            if (*folder) arrFolder.push_back(*folder);
        } else if (const auto file = std::get<std::shared_ptr<SugarSyncCollectionFile>>(entry)) {
            arrFiles.push_back(file);
        }
    }
}

// -- table --

int SugarsyncBrowserVC::numberOfRowsInSection(UITableView&, int section) {
    if (section == 0) return static_cast<int>(arrFolder.size());
    if (section == 1) return static_cast<int>(arrFiles.size());
    return 0;
}

std::shared_ptr<UITableViewCell> SugarsyncBrowserVC::cellForRowAtIndexPath(UITableView&,
                                                                           const IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0) {
        auto cell = UINib::nibWithNibName("CloudFolder")->firstViewOfClass<CloudFolder>(this);
        if (!cell || row >= arrFolder.size()) return cell;
        const std::string name = arrFolder[row]->displayName.value_or("");
        cell->title->text = name;
        cell->bgImageView->isAccessibilityElement = true;
        cell->bgImageView->accessibilityLabel = name;
        cell->bgImageView->accessibilityTraits = UIAccessibilityTraitButton;
        return cell;
    }
    auto cell = UINib::nibWithNibName("CloudFile")->firstViewOfClass<CloudFile>(this);
    if (!cell || row >= arrFiles.size()) return cell;
    const auto& file = *arrFiles[row];
    const std::string name = file.displayName.value_or("");
    cell->title->text = name;
    cell->subtitle->text = dateText(file.lastModified) + "  " + sizeText(file.size);
    auto icon = CloudUtility::getTheImage(pathExtension(name));
    cell->icon->image = icon ? icon : UIImage::imageNamed("other");
    cell->bgImageView->isAccessibilityElement = true;
    cell->bgImageView->accessibilityLabel = name;
    if (isUploadMode()) {
        cell->userInteractionEnabled = false;
        cell->icon->userInteractionEnabled = false;
        cell->title->enabled = false;
        cell->subtitle->enabled = false;
    }
    return cell;
}

void SugarsyncBrowserVC::didSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    table.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0 && row < arrFolder.size()) return openFolder(arrFolder[row]);
    // A file row takes no touches while uploading.
    if (indexPath.section == 1 && row < arrFiles.size() && !isUploadMode()) askToDownload(arrFiles[row]);
}

void SugarsyncBrowserVC::openFolder(const std::shared_ptr<SugarSyncCollection>& folder) {
    auto screen = std::make_shared<SugarsyncFilesVC>();
    screen->SugarSyncCollection = folder;
    screen->currentPath = currentPath;
    if (isUploadMode()) screen->arrFilesToUpload = std::make_shared<UploadList>(*arrFilesToUpload);
    if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
}

void SugarsyncBrowserVC::askToDownload(const std::shared_ptr<SugarSyncCollectionFile>& file) {
    fileAttributel = file;
    alertDownloadController = UIAlertController::alertControllerWithTitle(
        NSLocalizedString("SugarSync"), "Download " + file->displayName.value_or("") + "?",
        UIAlertControllerStyle::alert);
    alertDownloadController->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString("No"), UIAlertActionStyle::defaultStyle));
    alertDownloadController->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString("Yes"), UIAlertActionStyle::defaultStyle,
                                       [weakSelf = weakAs<SugarsyncBrowserVC>()](UIAlertAction&) {
                                           if (auto self = weakSelf.lock()) self->Download();
                                       }));
    presentViewController(alertDownloadController, true);
}

// -- texts of a file row --

std::string SugarsyncBrowserVC::dateText(const std::optional<std::string>& lastModified) const {
    if (!appDelegate || !lastModified || lastModified->size() <= 10) return "";
    NSDateFormatter formatter;
    formatter.dateFormat = "yyyy-MM-dd'T'HH:mm:ss";
    // The zone offset is dropped, not applied: the time is read as the device's own.
    const auto date = formatter.dateFromString(lastModified->substr(0, lastModified->size() - 10));
    return date ? appDelegate->getTheFormatDate(*date) : "";
}

std::string SugarsyncBrowserVC::sizeText(std::int64_t bytes) {
    const float megabytes = static_cast<float>(bytes) / 1048576.0f;
    char text[64];
    if (megabytes < 1)
        std::snprintf(text, sizeof text, "%0.1f KB", static_cast<double>(megabytes * 1024));
    else
        std::snprintf(text, sizeof text, "%0.1f MB", static_cast<double>(megabytes));
    return text;
}

// -- download --

void SugarsyncBrowserVC::Download() {
    ASSERT_MAIN_THREAD();
    auto file = fileAttributel;
    auto sugarSync = client();
    if (!file || !sugarSync || !appDelegate) return;
    const std::string name = file->displayName.value_or("");
    const auto source = file->fileData ? file->fileData : file->ref;
    if (!landingPath(currentPath, name) || !source) {
        consoleLog("Download failed: \"" + name + "\" cannot be a file name in " + currentPath);
        return showDownloadFailure(name, "it cannot be a file name in " + lastPathComponent(currentPath));
    }
    appDelegate->setUpProgressViewWithTitle("Download Progress", name);
    appDelegate->showDownloadProgressinView();
    // Streamed to an unnamed file beside its destination, named only when whole, then landed.
    const std::string temporaryPath = currentPath + "/" + transientFileName(TransientRoad::download);
    transfer_ = sugarSync->downloadFileDataWithURL(
        *source, temporaryPath,
        [weakSelf = weakAs<SugarsyncBrowserVC>(), appDelegate = appDelegate, file, temporaryPath,
         folder = currentPath](std::optional<SugarSyncError> error) {
            appDelegate->removeProgressview();
            if (auto self = weakSelf.lock()) self->transfer_.reset();
            if (error) {
                const std::string cause = error->localizedDescription.value_or("");
                const std::string reason =
                    error->code == static_cast<int>(URLErrorCode::cannotWriteToFile)
                        ? "Cannot save " + file->displayName.value_or("") + ": " + cause
                        : cause;
                consoleLog("Download failed: " + reason);
                // Ended by the user leaving the screen: nothing to tell.
                if (error->code == static_cast<int>(URLErrorCode::cancelled)) return;
                return showDownloadFailure(file->displayName.value_or(""),
                                           reason.empty() ? "no answer" : reason);
            }
            keepDownload(file, temporaryPath, folder);
        },
        DeclaredSize::ofPositive(file->size).bytes);
}

void SugarsyncBrowserVC::keepDownload(const std::shared_ptr<SugarSyncCollectionFile>& file,
                                      const std::string& temporaryPath, const std::string& folder) {
    // Never over a file that is there: a taken name gets a free one.
    // The listing's size: an absent one reads as 0 and declares nothing.
    const auto saved = landDownload(temporaryPath, folder, file->displayName.value_or(""),
                                    DeclaredSize::ofPositive(file->size),
                                    {TakenName::nextFreeName, ICloudCopy::whileICloudSyncIsOn});
    if (saved) return;
    consoleLog("Download failed: " + saved.error().localizedDescription);
    showDownloadFailure(file->displayName.value_or(""), saved.error().localizedDescription);
}

// -- upload --

void SugarsyncBrowserVC::uploadFileHere() {
    ASSERT_MAIN_THREAD();
    if (uploading_ || !isUploadMode()) return;
    uploading_ = true;
    failedUploads_.clear();
    sendNextFile();
}

void SugarsyncBrowserVC::sendNextFile() {
    const std::size_t count = arrFilesToUpload ? arrFilesToUpload->size() : 0;
    if (counter < 0 || static_cast<std::size_t>(counter) >= count) {
        uploading_ = false;
        if (!failedUploads_.empty())
            CloudUtility::showAlrtWithTitle("Error",
                                            "These files were not uploaded: " + joined(failedUploads_));
        dismissViewControllerAnimated(true);
        return;
    }
    const auto& element = (*arrFilesToUpload)[static_cast<std::size_t>(counter)];
    const std::string path = element ? element->path() : "";
    const std::string name = lastPathComponent(path);
    auto sugarSync = client();
    const auto folder = folderReceivingUploads();
    bool isDirectory = false;
    const auto& files = NSFileManager::defaultManager();
    const bool readable =
        files.fileExistsAtPath(path, isDirectory) && !isDirectory && files.isReadableFileAtPath(path);
    if (!sugarSync || !folder || !readable || !appDelegate) {
        consoleLog("Upload failed: " +
                   (readable ? "no folder to upload into for " + name : "cannot read " + path));
        return uploadStepEnded(name, false);
    }
    appDelegate->setUpProgressViewWithTitle("Upload Progress", name);
    appDelegate->showDownloadProgressinView();
    std::weak_ptr<SugarsyncBrowserVC> weakSelf = weakAs<SugarsyncBrowserVC>();
    // The file's bytes go out as they are read from it, and the file takes its name only once whole.
    transfer_ = sugarSync->uploadFileNamed(name, pathExtension(path), *folder, path,
                                           [weakSelf, name](std::optional<SugarSyncError> error) {
                                               if (auto self = weakSelf.lock())
                                                   self->uploadStepEnded(name, !error);
                                           });
}

void SugarsyncBrowserVC::uploadStepEnded(const std::string& name, bool arrived) {
    transfer_.reset();
    if (!arrived) failedUploads_.push_back(name);
    ++counter;
    if (appDelegate) appDelegate->removeProgressview();
    sendNextFile();
}

// -- new folder --

void SugarsyncBrowserVC::addFolderToCurrentPath() {
    ASSERT_MAIN_THREAD();
    auto prompt = showFolderNamePrompt(weakAs<UIAlertViewDelegate>());
    alertAddFolder = prompt.alert;
    alertTextFieldAddFolder = prompt.field;
}

void SugarsyncBrowserVC::didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {
    if (&alertView != alertAddFolder.get() || buttonIndex != 0) return;
    const std::string name = alertTextFieldAddFolder ? alertTextFieldAddFolder->text : "";
    if (name.empty()) return CloudUtility::showAlrtWithTitle("Add Folder", "Enter Folder Name");
    auto sugarSync = client();
    const auto folder = folderReceivingUploads();
    if (!sugarSync || !folder)
        return CloudUtility::showAlrtWithTitle("Error", "The folder is not known yet.");
    sugarSync->createFolderNamed(name, *folder,
                                 [weakSelf = weakAs<SugarsyncBrowserVC>()](
                                     std::optional<URL> created, std::optional<SugarSyncError> error) {
                                     auto self = weakSelf.lock();
                                     if (!self) return;
                                     if (created) return self->getAllFiles();
                                     CloudUtility::showAlrtWithTitle(
                                         "Error",
                                         error.value_or(SugarSyncError{}).localizedDescription.value_or(""));
                                 });
}

// -- sign-out and closing --

void SugarsyncBrowserVC::logoutCurrentUser() {
    ASSERT_MAIN_THREAD();
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(SugarsyncLoginVC::userNameKey);
    defaults.removeObjectForKey(SugarsyncLoginVC::passwordAccount);
    (void)Keychain::shared().removeAccount(SugarsyncLoginVC::passwordAccount);
    // Else the next user would be served, and upload into, this user's folder.
    if (auto sugarSync = client()) sugarSync->signOut();
    auto alert = std::make_shared<UIAlertView>(
        NSLocalizedString("logout_alert_title"), "Your SugarSync account has been unlinke",
        std::weak_ptr<UIAlertViewDelegate>(), "OK", std::vector<std::string>{});
    alert->show();
    cancel();
}

void SugarsyncBrowserVC::cancel() {
    // Leaving ends the running transfer and takes its progress display down; no further file is sent.
    leaving_ = true;
    if (uploading_ && arrFilesToUpload) counter = static_cast<std::int64_t>(arrFilesToUpload->size());
    if (auto running = std::exchange(transfer_, nullptr)) {
        running->cancel();
        // A transfer still waiting for its token ends later; its display goes now.
        if (appDelegate) appDelegate->removeProgressview();
    }
    dismissViewControllerAnimated(true);
}
