#include "cloud/services/DriveListVC.h"

#include "app/AppDelegate.h"
#include "app/SharedAppDelegate.h"
#include "cloud/box/BOXSampleFolderViewController.h"
#include "cloud/box/BoxKitConfiguration.h"
#include "cloud/drive/GoogleDriveConfiguration.h"
#include "cloud/drive/GoogleDriveListingViewController.h"
#include "cloud/dropbox/DropBoxFilesVC.h"
#include "cloud/onedrive/ODXItemCollectionViewController.h"
#include "cloud/drive/FileListingViewController.h"
#include "cloud/sugarsync/SugarsyncListVC.h"
#include "cloud/sugarsync/SugarsyncLoginVC.h"
#include "shared/CloudUtility.h"
#include "shared/Utility.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/kits/google/GIDSignIn.h"
#include "platform/kits/box/BOXContentClient.h"
#include "platform/kits/dropbox/DBClientsManager.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"

#include <array>

namespace {

struct ServiceRow {
    const char* text;
    const char* image;
};

constexpr std::array<ServiceRow, DriveListVC::rowCount> serviceRows{{{"Dropbox", "Dropbox"},
                                                                     {"SugarSync", "SugarSync"},
                                                                     {"OneDrive", "OneDrive"},
                                                                     {"Box.Net", "Box"},
                                                                     {"Google Drive", "GoogleDrive"},
                                                                     {"FTP Server", "FTP"},
                                                                     {"WebDav Server", "WebDav"}}};

UploadList uploadListOf(const std::vector<std::string>& paths) {
    UploadList list;
    for (const auto& path : paths)
        list.push_back(std::make_shared<File>(URL::fileURLWithPath(path)));
    return list;
}

} // namespace

void DriveListVC::loadView() {
    tblCloud = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::plain);
    tblCloud->dataSource = weakAs<UITableViewDataSource>();
    tblCloud->delegate = weakAs<UITableViewDelegate>();
    setView(tblCloud);
}

void DriveListVC::viewDidLoad() {
    navigationItem().title = "Clouds";
    if (auto navigation = navigationController()) Utility::setNavigationBar(*navigation);
    appDelegate_ = sharedAppDelegate();
    GetLoggedInUser();
    auto back =
        UIBarButtonItem::initWithImage(UIImage::imageNamed("back_nav"), UIBarButtonItemStyle::plain,
                                       sharedAs<DriveListVC>(), &DriveListVC::dismissView, "dismissView");
    back->accessibilityLabel = "Back";
    navigationItem().setLeftBarButtonItem(back);
    tblCloud->backgroundColor = Utility::getColor("dadada");
    view()->backgroundColor = Utility::getColor("dadada");
    tblCloud->reloadData();
}

void DriveListVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    if (!arrUpload.empty()) isUpload_ = true;
}

void DriveListVC::dismissView() {
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

void DriveListVC::GetLoggedInUser() {
    const auto wanted = isAppUsers ? BOXSignInKind::appUser : BOXSignInKind::oauth2;
    std::vector<BOXUser> users;
    for (const auto& user : BOXContentClient::users()) {
        auto client = BOXContentClient::clientForUser(user);
        if (client && client->authenticationKind() == wanted) users.push_back(user);
    }
    usersBox = std::move(users);
}

// -- table --

std::shared_ptr<UITableViewCell> DriveListVC::cellForRowAtIndexPath(UITableView& table,
                                                                    const IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("cellIder");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::subtitle, "cellIder");
    const auto& row = serviceRows.at(static_cast<std::size_t>(indexPath.row));
    cell->textLabel()->text = row.text;
    cell->imageView()->image = UIImage::imageNamed(row.image);
    return cell;
}

void DriveListVC::willDisplayCell(UITableView&, UITableViewCell& cell, const IndexPath&) {
    cell.contentView()->backgroundColor = Utility::getColor("dadada");
    cell.backgroundColor = Utility::getColor("dadada");
}

void DriveListVC::didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    if (showNetworkAlertIfOffline()) return;
    switch (indexPath.row) {
    case dropbox:
        isUpload_ ? uploadFileToDropBox() : downoadFileFromDropBox();
        break;
    case sugarSync:
        isUpload_ ? uploadFileToSugarSync() : sugarSyncFiles();
        break;
    case oneDrive:
        openOneDrive();
        break;
    case box:
        openBox();
        break;
    case googleDrive:
        uploadFileToGoogleDrive();
        break;
    case ftp:
        goToFPTView();
        break;
    case webDav:
        goToWebdavView();
        break;
    default:
        break;
    }
}

// -- the services --

bool DriveListVC::showNetworkAlertIfOffline() {
    if (CloudUtility::connectedToNetwork()) return false;
    auto alert = UIAlertController::alertControllerWithTitle(NSLocalizedString("network_alert_title"),
                                                             NSLocalizedString("network_alert_message"),
                                                             UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("Ok", UIAlertActionStyle::defaultStyle));
    presentViewController(alert, true);
    return true;
}

std::vector<std::string> DriveListVC::uploadPaths() const {
    std::vector<std::string> paths;
    for (const auto& name : arrUpload)
        paths.push_back(stringByAppendingPathComponent(currentPath, name));
    return paths;
}

void DriveListVC::presentInNavigation(const std::shared_ptr<UIViewController>& screen,
                                      UIModalPresentationStyle style) {
    auto wrapper = UINavigationController::initWithRootViewController(screen);
    wrapper->navigationBar()->translucent = false;
    wrapper->modalPresentationStyle = style;
    if (auto navigation = navigationController()) navigation->presentViewController(wrapper, true);
}

bool DriveListVC::authorizeDropboxIfNeeded() {
    if (DBClientsManager::authorizedClient()) return false;
    // The page opens in the browser; the person taps the row again once signed in.
    DBClientsManager::authorizeFromController(
        [](const URL& url) { UIApplication::sharedApplication().openURL(url); });
    return true;
}

void DriveListVC::downoadFileFromDropBox() {
    if (authorizeDropboxIfNeeded()) return;
    auto browser = std::make_shared<DropBoxFilesVC>();
    browser->setDropboxViewControllerFileOperationType(0);
    browser->currentpath = currentPath;
    presentInNavigation(browser);
}

void DriveListVC::uploadFileToDropBox() {
    if (authorizeDropboxIfNeeded()) return;
    auto browser = std::make_shared<DropBoxFilesVC>();
    browser->setDropboxViewControllerFileOperationType(1);
    browser->arrFilesToUpload = uploadListOf(uploadPaths());
    presentInNavigation(browser);
}

void DriveListVC::uploadFileToSugarSync() {
    openSugarSync();
}

void DriveListVC::sugarSyncFiles() {
    openSugarSync();
}

void DriveListVC::openSugarSync() {
    const auto userName =
        NSUserDefaults::standardUserDefaults().stringForKey("SugarSyncUserName").value_or("");
    if (userName.empty()) {
        presentInNavigation(std::make_shared<SugarsyncLoginVC>());
        return;
    }
    if (showNetworkAlertIfOffline()) return;
    auto browser = std::make_shared<SugarsyncListVC>();
    if (isUpload_) {
        if (!arrUpload.empty())
            browser->arrFilesToUpload = std::make_shared<UploadList>(uploadListOf(uploadPaths()));
    } else {
        browser->currentPath = currentPath;
    }
    presentInNavigation(browser);
}

void DriveListVC::openOneDrive() {
    auto browser = std::make_shared<ODXItemCollectionViewController>();
    browser->currentPath = currentPath;
    if (auto delegate = appDelegate_.lock()) delegate->setStrFullPath(currentPath);
    if (isUpload_) browser->arrUpload = std::make_shared<UploadList>(uploadListOf(uploadPaths()));
    if (auto navigation = navigationController()) navigation->pushViewController(browser, true);
}

void DriveListVC::openBox() {
    BOXContentClient::setConfiguration(boxKitConfiguration());
    if (usersBox.empty()) {
        loginToBoxNet();
        return;
    }
    auto client = BOXContentClient::clientForUser(usersBox.front());
    if (!client) return;
    auto folder = BOXSampleFolderViewController::initWithClient(client, "0");
    folder->strCurrentpath = currentPath;
    folder->logOutDelegate = weakAs<LogOutDelegarte>();
    if (isUpload_) {
        folder->isFirst = true;
        folder->arrFilesToUpload = uploadPaths();
    }
    presentInNavigation(folder, UIModalPresentationStyle::fullScreen);
}

void DriveListVC::loginToBoxNet() {
    auto client = BOXContentClient::clientForNewSession();
    std::weak_ptr<DriveListVC> weak = sharedAs<DriveListVC>();
    client->authenticateWithCompletion(
        [weak, client](const std::optional<BOXUser>& user, const std::optional<BOXError>& error) {
            auto screen = weak.lock();
            if (!screen) return;
            if (!user) {
                if (error && error->isUserCancellation()) return;
                screen->showLoginFailed();
                return;
            }
            auto known = BOXContentClient::clientForUser(*user);
            if (known && known != client && known->accessToken() != client->accessToken()) {
                // The account was signed in already with another token: that sign-in ends first.
                known->logOut();
                screen->loginToBoxNet();
                return;
            }
            screen->usersBox.push_back(*user);
        });
}

void DriveListVC::initGoogleDrive() {
    auto& signIn = GIDSignIn::sharedInstance();
    signIn.configuration = googleSignInConfiguration();
    if (auto user = signIn.currentUser()) return openGoogleDrive(user->authorizer);
    std::weak_ptr<DriveListVC> weak = sharedAs<DriveListVC>();
    signIn.restorePreviousSignInWithCompletion(
        [weak](std::shared_ptr<GIDGoogleUser> user, std::optional<Error>) {
            auto screen = weak.lock();
            if (!screen) return;
            if (user) return screen->openGoogleDrive(user->authorizer);
            GIDSignIn::sharedInstance().signInWithPresentingViewController(
                screen, std::nullopt, GoogleDriveListingViewController::driveScopes(),
                [weak](std::optional<GIDSignInResult> result, std::optional<Error> error) {
                    auto screen = weak.lock();
                    if (!screen) return;
                    if (result && result->user) return screen->openGoogleDrive(result->user->authorizer);
                    if (error) consoleLog("Google Drive sign-in failed: " + error->localizedDescription);
                    if (!error || error->code == static_cast<int>(GIDSignInErrorCode::canceled)) return;
                    screen->showLoginFailed();
                });
        });
}

void DriveListVC::openGoogleDrive(const std::shared_ptr<GIDAuthorizer>& authorizer) {
    auto browser = std::make_shared<FileListingViewController>();
    browser->downloadPath = currentPath;
    if (isUpload_) browser->arrFilesToUpload = uploadPaths();
    presentInNavigation(browser);
    // The sign-in has no screen of its own left to dismiss.
    browser->finishedWithAuth(nullptr, authorizer, std::nullopt);
}

void DriveListVC::showLoginFailed() {
    auto alert = UIAlertController::alertControllerWithTitle(std::nullopt, "Login failed, please try again",
                                                             UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle));
    presentViewController(alert, true);
}

void DriveListVC::logoutUser() {
    if (usersBox.empty()) return;
    if (auto client = BOXContentClient::clientForUser(usersBox.front())) client->logOut();
    usersBox.erase(usersBox.begin());
}
