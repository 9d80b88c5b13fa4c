#include "cloud/webdav/WebDavListController.h"

#include "cloud/webdav/WebDavAccount.h"
#include "cloud/webdav/WebDavRefusalText.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/kits/webdav/WebDAVClient.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "shared/AppServices.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"
#include "shared/CloudUtility.h"
#include "shared/DownloadFailureAlert.h"
#include "shared/LandDownload.h"

// -- life cycle --

void WebDavListController::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    appDelegate = appServices();
    uploadButton->enabled = !arrUpload.empty();
    if (currentPath != WebDAVPath()) {
        setTitle(webDAVShownName(currentPath.lastSegment()));
    } else {
        currentPath = "/";
        setTitle("WebDav Server");
    }
    sendLoadRequest();
}

void WebDavListController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    count = 0;
    view()->backgroundColor = UIColor::whiteColor();
}

void WebDavListController::showHud() {
    if (appDelegate) appDelegate->showHud();
}

void WebDavListController::hideHud() {
    if (appDelegate) appDelegate->hidehud();
}

void WebDavListController::closeBrowser() {
    ASSERT_MAIN_THREAD();
    // Leaving ends what this screen asked of the server (no report follows) and takes its busy display down.
    if (client_) {
        client_->cancelAllRequests();
        hideHud();
    }
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

void WebDavListController::popBrowser() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

WebDAVPath WebDavListController::pathInFolderShown(const std::string& name) const {
    return currentPath.appendingSegment(name);
}

// -- listing --

void WebDavListController::setupClient() {
    client_ = WebDavAccount::stored().makeClient();
}

void WebDavListController::sendLoadRequest() {
    ASSERT_MAIN_THREAD();
    showHud();
    if (!client_) setupClient();
    client_->enqueueRequest(WebDAVRequest::propfindRequest(currentPath, weakAs<WebDAVRequestDelegate>()));
}

void WebDavListController::setContentArray(const std::vector<WebDAVEntry>& entries) {
    ASSERT_MAIN_THREAD();
    arrFolder.clear();
    arrFiles.clear();
    for (const auto& entry : entries)
        (entry.isCollection ? arrFolder : arrFiles).push_back(entry);
    tableView->reloadData();
}

// -- table --

int WebDavListController::numberOfSectionsInTableView(UITableView&) {
    return 2;
}

int WebDavListController::numberOfRowsInSection(UITableView&, int section) {
    return static_cast<int>(section == 0 ? arrFolder.size() : arrFiles.size());
}

std::shared_ptr<UITableViewCell> WebDavListController::cellForRowAtIndexPath(UITableView&,
                                                                             const IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0) {
        const WebDAVEntry& entry = arrFolder.at(row);
        auto cell = UINib::nibWithNibName("CloudFolder")->firstViewOfClass<CloudFolder>(this);
        cell->title->text = entry.displayName;
        cell->subtitle->text = entry.modificationText();
        return cell;
    }
    const WebDAVEntry& entry = arrFiles.at(row);
    auto cell = UINib::nibWithNibName("CloudFile")->firstViewOfClass<CloudFile>(this);
    cell->title->text = entry.displayName;
    cell->subtitle->text = entry.modificationText() + "   " + entry.sizeText();
    auto image = CloudUtility::getTheImage(pathExtension(entry.displayName));
    cell->icon->image = image ? image : UIImage::imageNamed("other");
    if (!arrUpload.empty()) {
        cell->userInteractionEnabled = false;
        cell->icon->userInteractionEnabled = false;
        cell->title->enabled = false;
        cell->subtitle->enabled = false;
    }
    return cell;
}

void WebDavListController::didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0) {
        if (row >= arrFolder.size()) return;
        auto folder = std::make_shared<WebDavListController>();
        folder->currentPath = arrFolder[row].path;
        folder->downloadPath = downloadPath;
        folder->arrUpload = arrUpload;
        if (auto navigation = navigationController()) navigation->pushViewController(folder, true);
        return;
    }
    if (row >= arrFiles.size() || !arrUpload.empty()) return;
    downloadEntry_ = arrFiles[row];
    alertDownload = std::make_shared<UIAlertView>(
        "Web Dav", "Download " + webDAVShownName(downloadEntry_->path.lastSegment()),
        weakAs<UIAlertViewDelegate>(), "Yes", std::vector<std::string>{"No"});
    alertDownload->tag = indexPath.row;
    alertDownload->show();
}

// -- alerts --

void WebDavListController::didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {
    ASSERT_MAIN_THREAD();
    if (&alertView == alertAddFolder.get()) {
        answerAddFolder(buttonIndex);
    } else if (&alertView == alertDownload.get() && buttonIndex == 0 && downloadEntry_) {
        startDownload(*downloadEntry_);
    }
}

// -- download --

void WebDavListController::startDownload(const WebDAVEntry& entry) {
    showHud();
    if (!client_) setupClient();
    client_->enqueueRequest(WebDAVRequest::getRequest(entry.path, downloadPath,
                                                      weakAs<WebDAVRequestDelegate>(),
                                                      DeclaredSize::ofPositive(entry.contentLength).bytes));
}

void WebDavListController::keepDownload(const std::string& downloadedFile, const std::string& name,
                                        DeclaredSize declared) {
    if (auto landed = landDownload(downloadedFile, downloadPath, name, declared); !landed) {
        consoleLog("Download not kept: " + landed.error().localizedDescription);
        showDownloadFailure(name, landed.error().localizedDescription);
    }
}

// -- upload --

void WebDavListController::UploadFile() {
    ASSERT_MAIN_THREAD();
    if (count < 0 || static_cast<std::size_t>(count) >= arrUpload.size()) {
        hideHud();
        closeBrowser();
        return;
    }
    if (count == 0) showHud();
    if (!client_) setupClient();
    const std::string& localPath = arrUpload[static_cast<std::size_t>(count)];
    client_->enqueueRequest(WebDAVRequest::putRequest(pathInFolderShown(lastPathComponent(localPath)),
                                                      localPath, weakAs<WebDAVRequestDelegate>()));
}

// -- new folder --

void WebDavListController::btnAddNewFolderClicked() {
    ASSERT_MAIN_THREAD();
    alertAddFolder = std::make_shared<UIAlertView>("Add Folder", "", weakAs<UIAlertViewDelegate>(), "Cancel",
                                                   std::vector<std::string>{"OK"});
    alertAddFolder->setAlertViewStyle(UIAlertViewStyle::plainTextInput);
    txtFolderName = alertAddFolder->textFieldAtIndex(0);
    alertAddFolder->show();
}

void WebDavListController::answerAddFolder(int buttonIndex) {
    if (buttonIndex != 1) return;
    const std::string name = txtFolderName ? txtFolderName->text : "";
    if (name.empty()) {
        CloudUtility::showAlrtWithTitle("Add Folder", "Please enter folder name");
        return;
    }
    if (!CloudUtility::checkFolderName(name)) {
        CloudUtility::showAlrtWithTitle("Error !", "Please enter valid name");
        return;
    }
    showHud();
    if (!client_) setupClient();
    client_->enqueueRequest(
        WebDAVRequest::mkcolRequest(pathInFolderShown(name), weakAs<WebDAVRequestDelegate>()));
}

// -- the account --

void WebDavListController::logOutCurrentUser() {
    ASSERT_MAIN_THREAD();
    WebDavAccount::forget();
    closeBrowser();
}

// -- requests --

void WebDavListController::requestDidSucceedWithResult(const WebDAVRequest& request,
                                                       const WebDAVResult& result) {
    ASSERT_MAIN_THREAD();
    switch (request.kind()) {
    case WebDAVRequestKind::propfind:
        hideHud();
        DispatchQueue::main().async([weakSelf = weakAs<WebDavListController>(), entries = result.entries] {
            if (auto self = weakSelf.lock()) self->setContentArray(entries);
        });
        return;
    case WebDAVRequestKind::get:
        // The file goes now: the client removes whatever is left once this call returns.
        keepDownload(result.downloadedFilePath, webDAVShownName(request.path().lastSegment()),
                     downloadEntry_ && downloadEntry_->path == request.path()
                         ? DeclaredSize::ofPositive(downloadEntry_->contentLength)
                         : DeclaredSize::none());
        hideHud();
        return;
    case WebDAVRequestKind::put:
        ++count;
        UploadFile();
        return;
    case WebDAVRequestKind::mkcol:
        hideHud();
        sendLoadRequest();
        return;
    case WebDAVRequestKind::move:
    case WebDAVRequestKind::remove:
    case WebDAVRequestKind::look:
        return;
    }
}

void WebDavListController::requestDidFailWithError(const WebDAVRequest& request, const Error& error) {
    ASSERT_MAIN_THREAD();
    hideHud();
    switch (request.kind()) {
    case WebDAVRequestKind::propfind: {
        // The alert's text is fixed for most causes; the cause itself goes to the console.
        consoleLog("Listing failed: " + error.localizedDescription);
        auto& defaults = NSUserDefaults::standardUserDefaults();
        defaults.setBool(false, "webDavSuccess");
        defaults.synchronize();
        CloudUtility::showAlrtWithTitle("Login error",
                                        webDavRefusalText(error.code, "Login failed due to some error"));
        popBrowser();
        return;
    }
    case WebDAVRequestKind::put:
        if (error.code == 403 || error.code == 500) {
            CloudUtility::showAlrtWithTitle("Login error", webDavRefusalText(error.code, ""));
            popBrowser();
            return;
        }
        // Any other refusal (a missing folder, a method not allowed) stops the run and says so.
        CloudUtility::showAlrtWithTitle("Upload error", error.localizedDescription);
        return;
    case WebDAVRequestKind::mkcol:
        CloudUtility::showAlrtWithTitle("Add Folder", error.localizedDescription);
        return;
    case WebDAVRequestKind::get:
        showDownloadFailure(webDAVShownName(request.path().lastSegment()), error.localizedDescription);
        return;
    case WebDAVRequestKind::move:
    case WebDAVRequestKind::remove:
    case WebDAVRequestKind::look:
        return;
    }
}
