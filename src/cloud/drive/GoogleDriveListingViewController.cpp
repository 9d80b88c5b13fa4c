#include "cloud/drive/GoogleDriveListingViewController.h"

#include "cloud/drive/GoogleDriveConfiguration.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/kits/google/GIDSignIn.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "shared/AlertExtensions.h"
#include "shared/DocumentsLayout.h"
#include "shared/FileIconHelper.h"
#include "shared/SignInNotSavedAlert.h"
#include "shared/TableEmptyState.h"
#include "shared/UIColorExtensions.h"
#include "shared/cloudCell.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

const std::string listingFields = "files(id,name,mimeType,modifiedTime,size,createdTime)";

void presentOKAlert(const std::shared_ptr<UIViewController>& presenter, const std::string& title,
                    const std::string& message) {
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle, nullptr));
    presenter->presentViewController(alert, true);
}

} // namespace

GoogleDriveListingViewController::GoogleDriveListingViewController()
    : UIViewController("GoogleDriveListingViewController"),
      driveService(std::make_shared<DriveService>(googleDriveAPIBaseURL())) {}

std::shared_ptr<GoogleDriveListingViewController> GoogleDriveListingViewController::self() {
    return std::static_pointer_cast<GoogleDriveListingViewController>(shared_from_this());
}

const std::vector<std::string>& GoogleDriveListingViewController::driveScopes() {
    static const std::vector<std::string> scopes{"https://www.googleapis.com/auth/drive.file",
                                                 "https://www.googleapis.com/auth/drive.appdata"};
    return scopes;
}

// -- life cycle --

void GoogleDriveListingViewController::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    setTitle(titleNav.value_or("Google Drive"));
    if (UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::phone) {
        const CGFloat height = UIScreen::mainScreen().bounds().height();
        if (bottomToolbarConstraint)
            bottomToolbarConstraint->constant = height == 812 || height == 896 ? 20 : 0;
    }
    if (auto add = addButton.lock()) add->enabled = false;
    if (auto refresh = refreshButton.lock()) refresh->enabled = false;
    setupTableView();
    checkSignIn();
}

void GoogleDriveListingViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    consoleLog(std::string("isUploadFiles: ") + (isUploadFiles ? "true" : "false"));
}

void GoogleDriveListingViewController::setupTableView() {
    if (auto upload = uploadButton.lock()) upload->enabled = isUploadFiles;
    auto table = tableView.lock();
    if (!table) return;
    table->dataSource = self();
    table->delegate = self();
    table->separatorInset = UIEdgeInsets{0, 56, 0, 0};
    table->rowHeight = 50;
}

// -- sign-in --

void GoogleDriveListingViewController::checkSignIn() {
    indicator_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::large);
    indicator_->setCenter(view()->center());
    indicator_->startAnimating();
    view()->addSubview(indicator_);

    auto& signIn = GIDSignIn::sharedInstance();
    signIn.configuration = googleSignInConfiguration();
    if (auto user = signIn.currentUser()) {
        removeIndicator();
        consoleLog("Already signed in: " + user->email);
        runSignedInSteps(user);
        return;
    }
    std::weak_ptr<GoogleDriveListingViewController> weak = self();
    signIn.restorePreviousSignInWithCompletion(
        [weak](std::shared_ptr<GIDGoogleUser> user, std::optional<Error>) {
            auto screen = weak.lock();
            if (!screen) return;
            if (user) {
                screen->removeIndicator();
                consoleLog("Restored user: " + user->email);
                screen->runSignedInSteps(user);
                return;
            }
            screen->startSignIn();
        });
}

void GoogleDriveListingViewController::startSignIn() {
    GIDSignIn::sharedInstance().signInWithPresentingViewController(
        self(), std::nullopt, driveScopes(),
        [screen = self()](std::optional<GIDSignInResult> result, std::optional<Error> error) {
            screen->removeIndicator();
            if (error) {
                consoleLog("Google Sign-In Error: " + error->localizedDescription);
                presentOKAlert(screen, "Sign In Failed", error->localizedDescription);
                return;
            }
            if (!result || !result->user) return;
            consoleLog("Signed in: " + result->user->email);
            screen->runSignedInSteps(result->user);
            alertIfSignInNotSaved("Google Drive", result->signInSaved);
        });
}

void GoogleDriveListingViewController::removeIndicator() {
    if (!indicator_) return;
    indicator_->stopAnimating();
    indicator_->removeFromSuperview();
    indicator_.reset();
}

void GoogleDriveListingViewController::runSignedInSteps(const std::shared_ptr<GIDGoogleUser>& user) {
    driveService->authorizer = user->authorizer;
    isAuthorized = true;
    if (auto auth = authButton.lock()) auth->title = "Sign Out";
    if (auto add = addButton.lock()) add->enabled = true;
    if (auto refresh = refreshButton.lock()) refresh->enabled = true;
    loadFiles();
}

void GoogleDriveListingViewController::authButtonClicked() {
    confirmSignOut();
}

void GoogleDriveListingViewController::confirmSignOut() {
    auto alert = UIAlertController::alertControllerWithTitle(
        NSLocalizedString("Logout"), NSLocalizedString("Are you sure you want logout?"),
        UIAlertControllerStyle::alert);
    alert->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString("Cancel"), UIAlertActionStyle::cancel, nullptr));
    std::weak_ptr<GoogleDriveListingViewController> weak = self();
    alert->addAction(UIAlertAction::actionWithTitle(NSLocalizedString("OK"), UIAlertActionStyle::defaultStyle,
                                                    [weak](UIAlertAction&) {
                                                        if (auto screen = weak.lock()) screen->signOut();
                                                    }));
    presentViewController(alert, true);
}

void GoogleDriveListingViewController::signOut() {
    GIDSignIn::sharedInstance().signOut();
    driveService->authorizer.reset();
    isAuthorized = false;
    if (auto add = addButton.lock()) add->enabled = false;
    if (auto refresh = refreshButton.lock()) refresh->enabled = false;
    driveFiles.clear();
    arrFolders.clear();
    arrFiles.clear();
    if (auto table = tableView.lock()) table->reloadData();
    presentOKAlert(self(), "Account Unlinked", "Your Google Drive account has been unlinked");
}

// -- listing --

void GoogleDriveListingViewController::refreshButtonClicked() {
    loadFiles();
}

void GoogleDriveListingViewController::loadFiles() {
    if (!isAuthorized) return;
    DriveQuery query = DriveQuery::filesList();
    query.fields = listingFields;
    query.q = driveQueryLiteral(folderId.value_or("root")) + " in parents";
    auto screen = self();
    driveService->executeQuery(query, [screen](const std::shared_ptr<DriveServiceTicket>&,
                                               const DriveQueryResult& result,
                                               const std::optional<Error>& error) {
        if (error) {
            consoleLog("Error loading files: " + error->localizedDescription);
            // The service revoked the sign-in and the kit forgot it: sign in anew.
            if (screen->driveService->authorizer && !screen->driveService->authorizer->isValid()) {
                screen->isAuthorized = false;
                screen->checkSignIn();
                return;
            }
            // The rows shown stay; the person is told, so a refused listing never looks like an empty folder.
            return presentOKAlert(screen, "Google Drive", error->localizedDescription);
        }
        const auto* list = std::get_if<DriveFileList>(&result);
        if (!list) return;
        screen->driveFiles = list->files.value_or(std::vector<DriveFile>{});
        screen->arrFolders.clear();
        screen->arrFiles.clear();
        for (const auto& file : screen->driveFiles)
            (file.isFolder() ? screen->arrFolders : screen->arrFiles).push_back(file);
        if (auto table = screen->tableView.lock()) {
            table->reloadData();
            updateEmptyMessageWithTableView(*table, screen->arrFolders, screen->arrFiles);
        }
    });
}

// -- table --

int GoogleDriveListingViewController::numberOfRowsInSection(UITableView&, int section) {
    return static_cast<int>(section == 0 ? arrFolders.size() : arrFiles.size());
}

std::optional<std::string> GoogleDriveListingViewController::titleForHeaderInSection(UITableView& table,
                                                                                     int section) {
    if (numberOfRowsInSection(table, section) == 0) return std::nullopt;
    return section == 0 ? "Folders" : "Files";
}

CGFloat GoogleDriveListingViewController::heightForHeaderInSection(UITableView& table, int section) {
    return numberOfRowsInSection(table, section) > 0 ? 35 : 0.01;
}

std::string GoogleDriveListingViewController::sizeText(const std::optional<std::int64_t>& size) {
    if (!size) return "";
    char text[64];
    const double megabytes = static_cast<double>(*size) / 1'048'576.0;
    if (megabytes >= 1)
        std::snprintf(text, sizeof text, "%.1f MB", megabytes);
    else
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(*size) / 1024.0);
    return text;
}

std::string GoogleDriveListingViewController::fileSubtitle(const DriveFile& file) {
    std::string date;
    if (file.createdTime) {
        NSDateFormatter formatter;
        formatter.dateFormat = "dd MMM yyyy HH:mm";
        date = formatter.stringFromDate(*file.createdTime);
    }
    return sizeText(file.size) + " • " + date;
}

std::shared_ptr<UITableViewCell>
GoogleDriveListingViewController::cellForRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    auto nib = UINib::nibWithNibName("cloudCell");
    auto cell = nib ? nib->firstViewOfClass<cloudCell>(this) : nullptr;
    if (!cell) return std::make_shared<UITableViewCell>();
    cell->selectionStyle = UITableViewCellSelectionStyle::none;
    cell->backgroundColor = homeCell();
    auto icon = cell->iconImageView.lock();
    auto title = cell->titleLabel.lock();
    auto subtitle = cell->subtitleLabel.lock();
    auto background = cell->bgImageView.lock();
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0) {
        if (row >= arrFolders.size()) return cell;
        const DriveFile& folder = arrFolders[row];
        const std::string name = folder.name.value_or("");
        if (icon) {
            icon->backgroundColor = UIColor::clearColor();
            icon->image = UIImage::imageNamed("imgFolderIcon");
        }
        if (title) title->text = name;
        if (subtitle) subtitle->hidden = true;
        cell->accessoryType = UITableViewCellAccessoryType::disclosureIndicator;
        if (background) {
            background->isAccessibilityElement = true;
            background->accessibilityLabel = name;
            background->accessibilityTraits = UIAccessibilityTraitButton;
        }
        return cell;
    }
    if (row >= arrFiles.size()) return cell;
    const DriveFile& file = arrFiles[row];
    const std::string name = file.name.value_or("");
    if (icon) {
        icon->backgroundColor = settingIconBG();
        auto image = FileIconHelper::getImageForExtension(lowercased(pathExtension(name)));
        icon->image = image ? image : UIImage::imageNamed("other");
    }
    if (title) title->text = stringByDeletingPathExtension(name);
    if (subtitle) subtitle->text = fileSubtitle(file);
    auto more = std::make_shared<UIButton>(UIButtonType::system, CGRectMake(0, 0, 22, 22));
    more->setImage(UIImage::systemImageNamed("ellipsis"), UIControlStateNormal);
    more->tintColor = UIColor::grayColor();
    more->tag = indexPath.row;
    more->accessibilityIdentifier = "drive.more." + std::to_string(indexPath.row);
    more->showsMenuAsPrimaryAction = true;
    more->menu = makeOptionsMenu(indexPath);
    cell->accessoryView = more;
    if (background) {
        background->isAccessibilityElement = true;
        background->accessibilityLabel = name;
    }
    return cell;
}

void GoogleDriveListingViewController::didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    openItem(indexPath);
}

void GoogleDriveListingViewController::openItem(const IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 1) {
        if (row < arrFiles.size()) downloadFile(arrFiles[row]);
        return;
    }
    if (row >= arrFolders.size()) return;
    const DriveFile& folder = arrFolders[row];
    auto child = std::make_shared<GoogleDriveListingViewController>();
    child->folderId = folder.identifier;
    child->titleNav = folder.name;
    child->downloadPath = downloadPath;
    child->arrFilesToUpload = arrFilesToUpload;
    child->isUploadFiles = isUploadFiles;
    if (auto navigation = navigationController()) navigation->pushViewController(child, true);
}
