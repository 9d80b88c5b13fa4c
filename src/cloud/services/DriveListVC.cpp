#include "cloud/services/DriveListVC.h"

#include "cloud/box/BoxKitConfiguration.h"
#include "cloud/drive/GoogleDriveConfiguration.h"
#include "cloud/drive/GoogleDriveListingViewController.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/kits/box/BOXContentClient.h"
#include "platform/kits/google/GIDSignIn.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/CloudUtility.h"
#include "shared/SignInNotSavedAlert.h"
#include "shared/Utility.h"

namespace {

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
    appDelegate = appServices();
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
    const auto service = cloudServiceAtListRow(indexPath.row);
    if (!service) return cell;
    const auto& row = cloudServiceRow(*service);
    cell->textLabel()->text = std::string(row.listTitle);
    cell->imageView()->image = UIImage::imageNamed(std::string(row.icon));
    return cell;
}

std::shared_ptr<UISwipeActionsConfiguration>
DriveListVC::editActionsForRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    if (indexPath.section != 3) return nullptr;
    std::weak_ptr<DriveListVC> weak = sharedAs<DriveListVC>();
    const auto index = static_cast<std::size_t>(indexPath.row);
    auto logOut = UIContextualAction::contextualActionWithStyle(
        UIContextualActionStyle::normal, "Log Out",
        [weak, index](UIContextualAction&, const std::shared_ptr<UIView>&,
                      UIContextualAction::Completion done) {
            auto screen = weak.lock();
            if (screen && index < screen->usersBox.size()) {
                if (auto client = BOXContentClient::clientForUser(screen->usersBox[index])) client->logOut();
                screen->usersBox.erase(screen->usersBox.begin() + static_cast<std::ptrdiff_t>(index));
            }
            done(true);
        });
    return UISwipeActionsConfiguration::configurationWithActions({logOut});
}

void DriveListVC::willDisplayCell(UITableView&, UITableViewCell& cell, const IndexPath&) {
    cell.contentView()->backgroundColor = Utility::getColor("dadada");
    cell.backgroundColor = Utility::getColor("dadada");
}

void DriveListVC::didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    if (showNetworkAlertIfOffline()) return;
    const auto service = cloudServiceAtListRow(indexPath.row);
    if (!service) return;
    switch (*service) {
    case CloudService::dropbox:
        isUpload_ ? uploadFileToDropBox() : downoadFileFromDropBox();
        break;
    case CloudService::sugarSync:
        isUpload_ ? uploadFileToSugarSync() : sugarSyncFiles();
        break;
    case CloudService::oneDrive:
        openOneDrive();
        break;
    case CloudService::box:
        openBox();
        break;
    case CloudService::googleDrive:
        uploadFileToGoogleDrive();
        break;
    case CloudService::ftp:
        goToFPTView();
        break;
    case CloudService::webDAV:
        goToWebdavView();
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

CloudLauncher DriveListVC::cloudLauncher() {
    CloudHandOver handOver;
    handOver.direction = isUpload_ ? TransferDirection::upload : TransferDirection::download;
    handOver.uploadList = uploadListOf(uploadPaths());
    handOver.localFolder = currentPath;
    return CloudLauncher(std::move(handOver), weakAs<UIViewController>());
}

void DriveListVC::downoadFileFromDropBox() {
    cloudLauncher().openDropbox(CloudLauncher::Showing::presentedInNavigation);
}

void DriveListVC::uploadFileToDropBox() {
    cloudLauncher().openDropbox(CloudLauncher::Showing::presentedInNavigation);
}

void DriveListVC::uploadFileToSugarSync() {
    openSugarSync();
}

void DriveListVC::sugarSyncFiles() {
    openSugarSync();
}

void DriveListVC::openSugarSync() {
    cloudLauncher().openSugarSync(UIModalPresentationStyle::automatic);
}

void DriveListVC::openOneDrive() {
    cloudLauncher().openOneDrive();
}

void DriveListVC::openBox() {
    BOXContentClient::setConfiguration(boxKitConfiguration());
    if (usersBox.empty()) {
        loginToBoxNet();
        return;
    }
    auto client = BOXContentClient::clientForUser(usersBox.front());
    if (!client) return;
    cloudLauncher().openOlderBox(client, weakAs<LogOutDelegarte>());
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
                    if (result && result->user) {
                        screen->openGoogleDrive(result->user->authorizer);
                        return alertIfSignInNotSaved("Google Drive", result->signInSaved);
                    }
                    if (error) consoleLog("Google Drive sign-in failed: " + error->localizedDescription);
                    if (!error || error->code == static_cast<int>(GIDSignInErrorCode::canceled)) return;
                    screen->showLoginFailed();
                });
        });
}

void DriveListVC::openGoogleDrive(const std::shared_ptr<GIDAuthorizer>& authorizer) {
    cloudLauncher().openOlderGoogleDrive(authorizer);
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
