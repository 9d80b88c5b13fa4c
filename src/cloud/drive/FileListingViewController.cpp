#include "cloud/drive/FileListingViewController.h"

#include "cloud/drive/GoogleDriveConfiguration.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"
#include "platform/kits/google/GIDSignIn.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "shared/AppServices.h"
#include "shared/CloudUtility.h"
#include "shared/DownloadFailureAlert.h"
#include "shared/FolderNamePrompt.h"
#include "shared/LandDownload.h"
#include "shared/SettingsKeys.h"
#include "shared/Utility.h"

#include <filesystem>
#include <fstream>

std::shared_ptr<DriveService> FileListingViewController::driveService() {
    static Shared<std::shared_ptr<DriveService>> service;
    // The address changes only when the service settings are read again (tests with a fresh fake).
    static Shared<std::string> serviceAddress;
    const std::string address = googleDriveAPIBaseURL();
    if (!*service || address != *serviceAddress) {
        *service = std::make_shared<DriveService>(address);
        (*service)->shouldFetchNextPages = true;
        (*service)->retryEnabled = true;
        *serviceAddress = address;
    }
    return *service;
}

// -- life cycle --

void FileListingViewController::viewDidLoad() {
    appDelegate = appServices();
    UIViewController::viewDidLoad();
    if (auto upload = btnSelectDir.lock()) upload->enabled = isUploadMode();
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::phone && botomToolbar) {
        const CGFloat height = UIScreen::mainScreen().bounds().height();
        botomToolbar->constant = height == 812 || height == 896 ? 20 : 0;
    }
    // A sub-folder opened while signed in lists its folder; the root waits for its sign-in.
    if (folderId && driveService()->authorizer) {
        toggleActionButtons(true);
        loadDriveFiles();
    }
}

void FileListingViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    view()->backgroundColor = CloudUtility::getColor("f5f5f5");
    setTitle(titleNav.value_or("Google Drive"));
    counter = 0;
    if (auto navigation = navigationController()) navigation->setToolbarHidden(false, false);
}

void FileListingViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (tblView) tblView->reloadData();
}

void FileListingViewController::dismissView() {
    auto navigation = navigationController();
    if (!navigation) return;
    // Through its presenter, so an alert over the browser goes with it instead of alone.
    if (auto presenter = navigation->presentingViewController())
        presenter->dismissViewControllerAnimated(true);
    else
        navigation->dismissViewControllerAnimated(true);
}

void FileListingViewController::toggleActionButtons(bool enabled) {
    if (auto add = addButton.lock()) add->enabled = enabled;
    if (auto refresh = refreshButton.lock()) refresh->enabled = enabled;
}

// -- sign-in and sign-out --

void FileListingViewController::finishedWithAuth(const std::shared_ptr<UIViewController>& signInScreen,
                                                 const std::shared_ptr<GIDAuthorizer>& authorizer,
                                                 const std::optional<Error>& error) {
    if (signInScreen) signInScreen->dismissViewControllerAnimated(true);
    if (!error && authorizer) isAuthorizedWithAuthentication(authorizer);
}

void FileListingViewController::isAuthorizedWithAuthentication(
    const std::shared_ptr<GIDAuthorizer>& authorizer) {
    driveService()->authorizer = authorizer;
    toggleActionButtons(true);
    loadDriveFiles();
}

void FileListingViewController::authButtonClicked() {
    ASSERT_MAIN_THREAD();
    driveService()->authorizer.reset();
    // The message says the account is unlinked: the stored sign-in goes too.
    GIDSignIn::sharedInstance().signOut();
    toggleActionButtons(false);
    driveFiles.clear();
    if (auto navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
    auto alert =
        std::make_shared<UIAlertView>("Account Unlinked", "Your Google Drive account has been unlinked",
                                      std::weak_ptr<UIAlertViewDelegate>(), "OK", std::vector<std::string>{});
    alert->show();
}

// -- listing --

void FileListingViewController::loadDriveFiles() {
    ASSERT_MAIN_THREAD();
    auto service = driveService();
    if (!service->authorizer) return;
    appDelegate->showHud();
    DriveQuery query = DriveQuery::filesList();
    query.fields = listingFields;
    const std::string folder = folderId && !folderId->empty() ? *folderId : "root";
    query.q = driveQueryLiteral(folder) + " in parents";
    const bool inSubFolder = folderId && !folderId->empty();
    service->executeQuery(query, [weak = weakAs<FileListingViewController>(), delegate = appDelegate,
                                  inSubFolder](const std::shared_ptr<DriveServiceTicket>&,
                                               const DriveQueryResult& result,
                                               const std::optional<Error>& error) {
        if (inSubFolder) delegate->hidehud();
        auto screen = weak.lock();
        if (!screen) return;
        const auto* list = std::get_if<DriveFileList>(&result);
        if (error || !list) {
            consoleLog("Google Drive listing failed: " + (error ? error->localizedDescription : "no list"));
            // The service revoked the sign-in and the kit forgot it: say so and leave; the next opening
            // signs in anew.
            const auto authorizer = driveService()->authorizer;
            if (error && authorizer && !authorizer->isValid()) {
                driveService()->authorizer.reset();
                CloudUtility::showAlrtWithTitle("Error", error->localizedDescription);
                screen->dismissView();
            }
            return;
        }
        screen->driveFiles = list->files.value_or(std::vector<DriveFile>{});
        screen->arrFolder.clear();
        screen->arrFiles.clear();
        for (const auto& entry : screen->driveFiles)
            (entry.isFolder() ? screen->arrFolder : screen->arrFiles).push_back(entry);
        if (screen->tblView) screen->tblView->reloadData();
    });
    appDelegate->hidehud();
}

// -- table --

int FileListingViewController::numberOfRowsInSection(UITableView&, int section) {
    if (section == 0) return static_cast<int>(arrFolder.size());
    if (section == 1) return static_cast<int>(arrFiles.size());
    return 0;
}

std::string FileListingViewController::fileSubtitle(const DriveFile& file) const {
    const std::string date =
        file.modifiedTime && appDelegate ? appDelegate->getTheFormatDate(*file.modifiedTime) : "";
    return date + "  " + CloudUtility::fileSize(static_cast<double>(file.size.value_or(0)));
}

std::shared_ptr<UITableViewCell>
FileListingViewController::cellForRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0) {
        cell = UINib::nibWithNibName("CloudFolder")->firstViewOfClass<CloudFolder>(this);
        if (!cell || row >= arrFolder.size()) return cell;
        const DriveFile& folder = arrFolder[row];
        const std::string name = folder.name.value_or("");
        cell->title->text = name;
        cell->subtitle->text =
            folder.modifiedTime && appDelegate ? appDelegate->getTheFormatDate(*folder.modifiedTime) : "";
        cell->bgImageView->isAccessibilityElement = true;
        cell->bgImageView->accessibilityLabel = name;
        cell->bgImageView->accessibilityTraits = UIAccessibilityTraitButton;
        return cell;
    }
    cell1 = UINib::nibWithNibName("CloudFile")->firstViewOfClass<CloudFile>(this);
    if (!cell1 || row >= arrFiles.size()) return cell1;
    const DriveFile& file = arrFiles[row];
    const std::string name = file.name.value_or("");
    cell1->icon->image = CloudUtility::getTheImage(pathExtension(name));
    cell1->title->text = name;
    cell1->subtitle->text = fileSubtitle(file);
    if (!cell1->icon->image) cell1->icon->image = UIImage::imageNamed("other");
    cell1->bgImageView->isAccessibilityElement = true;
    cell1->bgImageView->accessibilityLabel = name;
    if (isUploadMode()) {
        cell1->userInteractionEnabled = false;
        cell1->title->enabled = false;
        cell1->subtitle->enabled = false;
        cell1->icon->userInteractionEnabled = false;
    }
    return cell1;
}

void FileListingViewController::didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0 && row < arrFolder.size()) {
        const DriveFile& folder = arrFolder[row];
        auto screen = std::make_shared<FileListingViewController>();
        screen->folderId = folder.identifier;
        screen->titleNav = folder.name;
        screen->downloadPath = downloadPath;
        screen->arrFilesToUpload = arrFilesToUpload;
        if (auto navigation = navigationController()) navigation->pushViewController(screen, true);
        return;
    }
    if (indexPath.section != 1 || row >= arrFiles.size() || isUploadMode()) return;
    fileToDownload_ = arrFiles[row];
    alertDownload =
        std::make_shared<UIAlertView>("Google Drive", "Download " + fileToDownload_->name.value_or(""),
                                      weakAs<UIAlertViewDelegate>(), "Yes", std::vector<std::string>{"No"});
    alertDownload->tag = indexPath.row;
    alertDownload->show();
}

// -- alerts --

void FileListingViewController::AddNewFolder() {
    ASSERT_MAIN_THREAD();
    auto prompt = showFolderNamePrompt(weakAs<UIAlertViewDelegate>());
    alertAddFolder = prompt.alert;
    alertTextFieldAddFolder = prompt.field;
}

void FileListingViewController::didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {
    if (buttonIndex != 0) return;
    if (&alertView == alertAddFolder.get()) {
        const std::string name = alertTextFieldAddFolder ? alertTextFieldAddFolder->text : "";
        if (name.empty()) return CloudUtility::showAlrtWithTitle("Add Folder", "Enter Folder Name");
        return createFolder(name);
    }
    if (&alertView == alertDownload.get() && fileToDownload_) downloadFile(*fileToDownload_);
}

void FileListingViewController::createFolder(const std::string& name) {
    DriveFile folder;
    folder.name = name;
    folder.mimeType = DriveFile::folderMimeType;
    folder.parents = std::vector<std::string>{folderId.value_or("root")};
    driveService()->executeQuery(
        DriveQuery::filesCreate(folder, std::nullopt),
        [weak = weakAs<FileListingViewController>()](const std::shared_ptr<DriveServiceTicket>&,
                                                     const DriveQueryResult&,
                                                     const std::optional<Error>& error) {
            auto screen = weak.lock();
            if (!screen) return;
            if (error) return CloudUtility::showAlrtWithTitle("Error", error->localizedDescription);
            screen->loadDriveFiles();
        });
}

// -- download --

void FileListingViewController::downloadFile(const DriveFile& file) {
    const std::string name = file.name.value_or("");
    if (!file.identifier || !landingPath(downloadPath, name)) {
        consoleLog("Download failed: \"" + name + "\" cannot be a file name in " + downloadPath);
        return showDownloadFailure(name, "it cannot be a file name in " + lastPathComponent(downloadPath));
    }
    appDelegate->setUpProgressViewWithTitle(NSLocalizedString("Download_Progress"), name);
    appDelegate->showDownloadProgressinView();
    DriveQuery media = DriveQuery::filesGetMedia(*file.identifier);
    // The content streams into a hidden file beside its destination.
    media.downloadFolder = downloadPath;
    media.declaredBytes = DeclaredSize::ofOptional(file.size).bytes;
    driveService()->executeQuery(media, [weak = weakAs<FileListingViewController>(), delegate = appDelegate,
                                         file](const std::shared_ptr<DriveServiceTicket>&,
                                               const DriveQueryResult& result,
                                               const std::optional<Error>& error) {
        const auto* downloaded = std::get_if<DriveMediaFile>(&result);
        auto screen = weak.lock();
        if (error || !downloaded || !screen) {
            delegate->removeProgressview();
            if (error) {
                consoleLog("Download failed: " + error->localizedDescription);
                showDownloadFailure(file.name.value_or(""), error->localizedDescription);
            }
            return;
        }
        screen->keepDownload(file, downloaded->path);
    });
}

void FileListingViewController::keepDownload(const DriveFile& file, const std::string& temporaryPath) {
    // Never over a file that is there: a taken name gets a free one ("name 1.ext").
    const auto written =
        landDownload(temporaryPath, downloadPath, file.name.value_or(""), DeclaredSize::ofOptional(file.size),
                     {TakenName::nextFreeName, ICloudCopy::whileICloudSyncIsOn});
    if (!written) {
        consoleLog("Download failed: " + written.error().localizedDescription);
        appDelegate->removeProgressview();
        return showDownloadFailure(file.name.value_or(""), written.error().localizedDescription);
    }
    std::error_code problem;
    const auto received = std::filesystem::file_size(*written, problem);
    const auto listed = file.size.value_or(0);
    appDelegate->setProgressOfFileOperation(
        problem || received == 0 ? 1.0f : static_cast<float>(listed) / static_cast<float>(received));
    const std::string writtenName = lastPathComponent(*written);
    Utility::showAlrtWithTitle("Google Drive", writtenName + " downloaded successfully");
    DispatchQueue::main().asyncAfter(1.0,
                                     [weak = weakAs<FileListingViewController>(), delegate = appDelegate] {
                                         delegate->removeProgressview();
                                         if (auto screen = weak.lock()) screen->dismissView();
                                     });
}

// -- upload --

void FileListingViewController::uploadFile() {
    ASSERT_MAIN_THREAD();
    appDelegate->showHud();
    if (counter == 0) allUploaded_ = true;
    if (counter < 0 || static_cast<std::size_t>(counter) >= arrFilesToUpload.size()) {
        appDelegate->hidehud();
        loadDriveFiles();
        if (allUploaded_)
            Utility::showAlrtWithTitle("Google Drive", "Your files uploaded successfully");
        else
            Utility::showAlrtWithTitle("Google Drive", "Some files could not be uploaded.");
        return;
    }
    const std::string path = arrFilesToUpload[static_cast<std::size_t>(counter)];
    if (!std::ifstream(path, std::ios::binary)) {
        consoleLog("Upload failed: cannot read " + path);
        return uploadEnded(false);
    }
    const std::string name = lastPathComponent(path);
    const std::string mimeType = "application/" + name;
    DriveFile entry;
    entry.name = name;
    entry.originalFilename = name;
    entry.mimeType = mimeType;
    entry.parents = std::vector<std::string>{folderId.value_or("root")};
    driveService()->executeQuery(
        DriveQuery::filesCreate(entry, DriveUploadParameters::uploadParametersWithFileURL(path, mimeType)),
        [weak = weakAs<FileListingViewController>(), name](const std::shared_ptr<DriveServiceTicket>&,
                                                           const DriveQueryResult&,
                                                           const std::optional<Error>& error) {
            auto screen = weak.lock();
            if (!screen) return;
            if (error) consoleLog("Upload failed: " + name + ": " + error->localizedDescription);
            screen->uploadEnded(!error);
        });
}

void FileListingViewController::uploadEnded(bool arrived) {
    if (!arrived) allUploaded_ = false;
    appDelegate->hidehud();
    ++counter;
    uploadFile();
}
