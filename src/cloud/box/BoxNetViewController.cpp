#include "cloud/box/BoxNetViewController.h"

#include "cloud/box/BoxAuthManager.h"
#include "cloud/box/BoxEndpoints.h"
#include "cloud/box/LogOutDelegarte.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/net/URLSession.h"
#include "platform/system/SFSafariViewController.h"
#include "platform/system/UIDocumentPickerViewController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UISwipeActionsConfiguration.h"
#include "shared/AlertExtensions.h"
#include "shared/AppServices.h"
#include "shared/DocumentsLayout.h"
#include "shared/DownloadFailureAlert.h"
#include "shared/FileIconHelper.h"
#include "shared/SignInNotSavedAlert.h"
#include "shared/StringExtensions.h"
#include "shared/TableEmptyState.h"
#include "shared/UIColorExtensions.h"
#include "shared/cloudCell.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <utility>

namespace {

constexpr std::array downloadableExtensions{"pdf", "doc",  "docx", "ppt", "pptx",
                                            "xls", "xlsx", "txt",  "rtf", "csv"};

// The one shared HUD; none in a process without the application's delegate.
void showHud() {
    if (auto delegate = appServices()) delegate->showHud();
}

void hidehud() {
    if (auto delegate = appServices()) delegate->hidehud();
}

std::shared_ptr<BoxNetViewController> instantiateBoxScreen() {
    return std::dynamic_pointer_cast<BoxNetViewController>(
        UIStoryboard::storyboardWithName("BoxNetSB")
            ->instantiateViewControllerWithIdentifier("BoxNetViewController"));
}

} // namespace

BoxNetViewController::BoxNetViewController() : boxManager(std::make_shared<BoxManager>()) {}

void BoxNetViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    navigationItem().largeTitleDisplayMode = UINavigationItemLargeTitleDisplayMode::automatic;
    setupTableView();
    setupNavigationBar();
    if (BoxAuthManager::storedAccessToken()) {
        fetchFolderItems();
        return;
    }
    arrFiles.clear();
    arrFolders.clear();
    if (auto table = tableView.lock()) table->reloadData();
}

// -- the screen --

void BoxNetViewController::setupTableView() {
    auto table = tableView.lock();
    if (!table) return;
    table->separatorInset = UIEdgeInsets{0, 56, 0, 0};
    table->rowHeight = 50;
}

void BoxNetViewController::setupNavigationBar() {
    auto self = sharedAs<BoxNetViewController>();
    std::shared_ptr<UIBarButtonItem> item;
    if (BoxAuthManager::storedAccessToken()) {
        std::weak_ptr<BoxNetViewController> weak = self;
        const auto run = [weak](void (BoxNetViewController::*method)()) {
            return [weak, method](UIAction&) {
                if (auto screen = weak.lock()) (screen.get()->*method)();
            };
        };
        std::vector<std::shared_ptr<UIMenuElement>> entries;
        entries.push_back(UIAction::actionWithTitle("Create Folder",
                                                    UIImage::systemImageNamed("folder.badge.plus"), "",
                                                    run(&BoxNetViewController::createFolder)));
        if (isUploadFiles)
            entries.push_back(UIAction::actionWithTitle("Upload Files",
                                                        UIImage::systemImageNamed("square.and.arrow.up"), "",
                                                        run(&BoxNetViewController::uploadButtonTapped)));
        auto logout = UIAction::actionWithTitle(
            "Logout", UIImage::systemImageNamed("rectangle.portrait.and.arrow.right"), "",
            run(&BoxNetViewController::confirmLogout));
        logout->attributes = UIMenuElementAttributesDestructive;
        entries.push_back(logout);
        item = UIBarButtonItem::initWithTitle("", UIImage::systemImageNamed("ellipsis.circle"),
                                              UIMenu::menuWithChildren(std::move(entries)));
        item->accessibilityIdentifier = "box.menu";
    } else {
        item = UIBarButtonItem::initWithTitle("Login", UIBarButtonItemStyle::plain, self,
                                              &BoxNetViewController::loginClick, "loginClick");
        item->accessibilityIdentifier = "box.login";
    }
    navigationItem().rightBarButtonItems = {item};
}

void BoxNetViewController::fetchFolderItems() {
    ASSERT_MAIN_THREAD();
    showHud();
    if (auto token = BoxAuthManager::storedAccessToken()) return listFolderItems(*token);
    const bool renewing = BoxAuthManager::storedRefreshToken().has_value();
    auto continueWithToken = [weak = weakSelf(), renewing](const std::optional<std::string>& accessToken) {
        DispatchQueue::main().async([weak, accessToken, renewing] {
            auto screen = weak.lock();
            if (!accessToken || !screen) {
                if (!accessToken) consoleLog("⚠️ Login required");
                // A renewal that found the sign-in revoked has forgotten it: the screen shows it signed out.
                if (screen && renewing && !BoxAuthManager::storedRefreshToken()) screen->signedOut();
                return hidehud();
            }
            screen->listFolderItems(*accessToken);
        });
    };
    if (renewing) {
        BoxAuthManager::shared()->refreshAccessToken(continueWithToken);
    } else {
        BoxAuthManager::shared()->login(continueWithToken);
    }
}

void BoxNetViewController::listFolderItems(const std::string& accessToken) {
    consoleLog("✅ You are authenticated! Token: " + std::string(OAuthHelper::hiddenSecret));
    boxManager->listFolderItems(accessToken, folderId, BoxListingRetry::refreshTokenOnce,
                                [weak = weakSelf()](const std::optional<std::vector<BoxEntry>>& entries) {
                                    DispatchQueue::main().async([weak, entries] {
                                        auto screen = weak.lock();
                                        if (screen && entries) screen->showListing(*entries);
                                        // The renewal found the sign-in revoked and forgot it: the screen
                                        // asks for a new one.
                                        if (screen && !entries && !BoxAuthManager::storedAccessToken()) {
                                            consoleLog("⚠️ Login required");
                                            screen->signedOut();
                                        }
                                        hidehud();
                                    });
                                });
}

void BoxNetViewController::showListing(const std::vector<BoxEntry>& entries) {
    arrFiles.clear();
    arrFolders.clear();
    for (const auto& entry : entries)
        (entry.type() == "file" ? arrFiles : arrFolders).push_back(entry);
    if (auto table = tableView.lock()) table->reloadData();
    updateEmptyState();
}

void BoxNetViewController::updateEmptyState() {
    auto table = tableView.lock();
    if (!table) return;
    if (arrFiles.empty() && arrFolders.empty()) {
        showEmptyState(*table, UIImage::imageNamed("no_docs"), "No Files", "", -50);
    } else {
        table->backgroundView = nullptr;
        table->separatorStyle = UITableViewCellSeparatorStyle::none;
    }
}

void BoxNetViewController::login() {
    // The answer of this sign-in's own save, heard before its completion.
    auto notSaved = std::make_shared<std::atomic<bool>>(false);
    BoxAuthManager::shared()->setSignInNotSavedHandler([notSaved] { *notSaved = true; });
    BoxAuthManager::shared()->login(
        [weak = weakSelf(), notSaved](const std::optional<std::string>& accessToken) {
            if (!accessToken) {
                consoleLog("⚠️ Login failed");
                return DispatchQueue::main().async([notSaved] { alertIfSignInNotSaved("Box", !*notSaved); });
            }
            showHud();
            DispatchQueue::main().async([weak] {
                auto screen = weak.lock();
                if (!screen) return hidehud();
                screen->setupNavigationBar();
                screen->fetchFolderItems();
                // fetchFolderItems shows the HUD again and hides it at its end: one display, one hide.
            });
        });
}

void BoxNetViewController::showProgressAlert(const std::string& title, const std::string& message) {
    transferProgress.showProgressAlert(*this, title, message);
}

void BoxNetViewController::updateProgress(double fraction) {
    transferProgress.updateProgress(fraction);
}

std::string BoxNetViewController::sizeText(std::optional<float> size) {
    if (!size) return "";
    const float megabytes = *size / 1048576.0f;
    char text[64];
    if (megabytes < 1) {
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(megabytes * 1024.0f));
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(megabytes));
    }
    return text;
}

// -- table --

int BoxNetViewController::numberOfRowsInSection(UITableView&, int section) {
    return static_cast<int>(section == 0 ? arrFolders.size() : arrFiles.size());
}

std::optional<std::string> BoxNetViewController::titleForHeaderInSection(UITableView&, int section) {
    if (section == 0 && !arrFolders.empty()) return "Folders";
    if (section == 1 && !arrFiles.empty()) return "Files";
    return std::nullopt;
}

std::shared_ptr<UITableViewCell> BoxNetViewController::cellForRowAtIndexPath(UITableView&,
                                                                             const IndexPath& indexPath) {
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section == 0) return row < arrFolders.size() ? folderCell(arrFolders[row]) : nullptr;
    return row < arrFiles.size() ? fileCell(arrFiles[row], indexPath.row) : nullptr;
}

std::shared_ptr<UITableViewCell> BoxNetViewController::folderCell(const BoxEntry& folder) {
    auto nib = UINib::nibWithNibName("cloudCell");
    auto cell = nib ? nib->firstViewOfClass<cloudCell>(this) : nullptr;
    if (!cell) return std::make_shared<UITableViewCell>();
    cell->configureWithIconBgColor(UIColor::clearColor());
    if (auto title = cell->titleLabel.lock()) title->text = folder.name;
    if (auto icon = cell->iconImageView.lock()) icon->image = UIImage::imageNamed("imgFolderIcon");
    if (auto subtitle = cell->subtitleLabel.lock()) subtitle->hidden = true;
    if (auto background = cell->bgImageView.lock()) {
        background->isAccessibilityElement = true;
        background->accessibilityLabel = folder.name;
        background->accessibilityTraits = UIAccessibilityTraitButton;
    }
    cell->accessoryType = UITableViewCellAccessoryType::disclosureIndicator;
    return cell;
}

std::shared_ptr<UITableViewCell> BoxNetViewController::fileCell(const BoxEntry& file, int row) {
    auto nib = UINib::nibWithNibName("cloudCell");
    auto cell = nib ? nib->firstViewOfClass<cloudCell>(this) : nullptr;
    if (!cell) return std::make_shared<UITableViewCell>();
    cell->configureWithIconBgColor(settingIconBG().value_or(UIColor::clearColor()));
    if (auto title = cell->titleLabel.lock()) title->text = stringByDeletingPathExtension(file.name);
    if (auto subtitle = cell->subtitleLabel.lock()) subtitle->text = sizeText(file.size());
    if (auto icon = cell->iconImageView.lock()) {
        icon->image = FileIconHelper::getImageForExtension(lowercased(pathExtension(file.name)));
        if (!icon->image) icon->image = UIImage::imageNamed("other");
    }
    auto options = std::make_shared<UIButton>(UIButtonType::system, CGRectMake(0, 0, 22, 22));
    options->setImage(UIImage::systemImageNamed("ellipsis"), UIControlStateNormal);
    options->tintColor = UIColor::grayColor();
    options->tag = row;
    options->showsMenuAsPrimaryAction = true;
    options->menu = optionsMenu(file);
    options->accessibilityIdentifier = "box.options." + std::to_string(row);
    cell->accessoryView = options;
    if (auto background = cell->bgImageView.lock()) {
        background->isAccessibilityElement = true;
        background->accessibilityLabel = file.name;
    }
    return cell;
}

void BoxNetViewController::didSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (indexPath.section != 0 || row >= arrFolders.size()) return;
    const BoxEntry& folder = arrFolders[row];
    auto next = instantiateBoxScreen();
    auto navigation = navigationController();
    if (!next || !navigation) return;
    next->navigationItem().title = uppercaseFirstLetter(folder.name);
    next->folderId = folder.id();
    next->arrUploadFiles = arrUploadFiles;
    next->isUploadFiles = isUploadFiles;
    navigation->pushViewController(next, true);
}

void BoxNetViewController::scrollViewDidScroll(UIScrollView& scrollView) {
    if (auto navigation = navigationController())
        navigation->navigationBar()->prefersLargeTitles = scrollView.contentOffset().y <= 10;
}

// -- item actions --

void BoxNetViewController::withToken(TokenAction action) {
    if (auto token = BoxAuthManager::storedAccessToken()) return action(*this, *token);
    BoxAuthManager::shared()->refreshAccessToken(
        [weak = weakSelf(), action = std::move(action)](const std::optional<std::string>& accessToken) {
            if (!accessToken) return;
            DispatchQueue::main().async([weak, action, token = *accessToken] {
                if (auto screen = weak.lock()) action(*screen, token);
            });
        });
}

std::shared_ptr<UIMenu> BoxNetViewController::optionsMenu(const BoxEntry& file) {
    const auto entry = [weak = weakSelf(), file](void (BoxNetViewController::*method)(const BoxEntry&)) {
        return [weak, file, method](UIAction&) {
            if (auto screen = weak.lock()) (screen.get()->*method)(file);
        };
    };
    const auto image = [](const char* name, const UIColor& tint) {
        return UIImage::systemImageNamed(name)->withTintColor(tint, UIImageRenderingMode::alwaysOriginal);
    };
    std::vector<std::shared_ptr<UIMenuElement>> entries;
    entries.push_back(UIAction::actionWithTitle("View", image("eye", UIColor::labelColor()), "",
                                                entry(&BoxNetViewController::viewFile)));
    if (!isUploadFiles)
        entries.push_back(UIAction::actionWithTitle("Download",
                                                    image("square.and.arrow.down", UIColor::labelColor()), "",
                                                    entry(&BoxNetViewController::downloadFile)));
    entries.push_back(UIAction::actionWithTitle("Rename", image("pencil", UIColor::labelColor()), "",
                                                entry(&BoxNetViewController::renameFile)));
    entries.push_back(UIAction::actionWithTitle("Delete", image("trash", UIColor::systemRedColor()), "",
                                                entry(&BoxNetViewController::confirmDeleteFile)));
    return UIMenu::menuWithTitle("Options", nullptr, "", UIMenuOptionsDisplayInline, std::move(entries));
}

void BoxNetViewController::viewFile(const BoxEntry& file) {
    withToken([file](BoxNetViewController& screen, const std::string& token) {
        screen.boxManager->getEmbedLink(
            file.id(), token, [weak = screen.weakSelf()](const std::optional<URL>& link) {
                if (!link) return;
                DispatchQueue::main().async([weak, link = *link] {
                    auto screen = weak.lock();
                    if (!screen) return;
                    // The in-app browser shows web pages only: a link of any other kind opens nothing.
                    if (auto browser = SFSafariViewController::initWithURL(link)) {
                        screen->presentViewController(browser, true);
                    } else {
                        consoleLog("⚠️ Not a web page; nothing to view");
                    }
                });
            });
    });
}

BoxNetViewController::DownloadPermission BoxNetViewController::canDownloadFile(const std::string& name) {
    const std::string extension = lowercased(URL::fileURLWithPath(name).pathExtension());
    if (extension.empty()) return {false, "This file has no extension."};
    if (std::find(downloadableExtensions.begin(), downloadableExtensions.end(), extension) !=
        downloadableExtensions.end())
        return {true, ""};
    return {false, "Only document files (PDF, Word, Excel, PowerPoint, TXT, etc.) can be downloaded."};
}

void BoxNetViewController::presentOKAlert(const std::optional<std::string>& title,
                                          const std::string& message) {
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle, nullptr));
    presentViewController(alert, true);
}

void BoxNetViewController::downloadFile(const BoxEntry& file) {
    const auto permission = canDownloadFile(file.name);
    if (!permission.allowed) {
        DispatchQueue::main().async([weak = weakSelf(), message = permission.message] {
            if (auto screen = weak.lock()) screen->presentOKAlert("Unsupported File", message);
        });
        return;
    }
    withToken([file](BoxNetViewController& screen, const std::string& token) {
        screen.startDownload(token, file);
    });
}

void BoxNetViewController::startDownload(const std::string& accessToken, const BoxEntry& file) {
    ASSERT_MAIN_THREAD();
    // Its Cancel ends the download; the end comes through the completion below as any failure does.
    transferProgress.showProgressAlert(*this, "Downloading...", "\n\n\n\n", [weak = weakSelf()] {
        if (auto screen = weak.lock(); screen && screen->downloadTask_) screen->downloadTask_->cancel();
    });
    boxManager->progressHandler = [weak = weakSelf()](double fraction) {
        DispatchQueue::main().async([weak, fraction] {
            if (auto screen = weak.lock()) screen->updateProgress(fraction);
        });
    };
    // The reason is told once the popup is down, so the alert is not presented over it.
    auto failure = std::make_shared<std::string>("no file arrived");
    boxManager->downloadFailureHandler = [failure](const std::string& reason) { *failure = reason; };
    // The listing's exact byte count, not its 32-bit size, which loses digits from 2^24 on.
    const auto listed = file.declaredBytes();
    boxManager->downloadDeclaredSize =
        listed && *listed > 0 ? DeclaredSize::of(*listed) : DeclaredSize::none();
    boxManager->completionHandler = [weak = weakSelf(), failure,
                                     name = file.name](const std::optional<URL>& localURL) {
        DispatchQueue::main().async([weak, localURL, failure, name] {
            auto screen = weak.lock();
            if (!screen) return;
            screen->transferProgress.dismiss();
            screen->downloadTask_.reset();
            if (localURL) {
                consoleLog("Downloaded at: " + localURL->absoluteString());
            } else {
                consoleLog("⚠️ Download ended without a file");
                showDownloadFailure(name, *failure);
            }
        });
    };
    if (!isBoxItemID(file.id())) {
        // Nothing to ask the service for; the popup must not stay up.
        consoleLog("❌ Not a Box item id: \"" + file.id() + "\"; no request sent");
        boxManager->downloadFailureHandler("Box does not know it");
        return boxManager->completionHandler(std::nullopt);
    }
    URLRequest request(URL::URLWithString(boxAPIAddress("/2.0/files/" + file.id() + "/content")),
                       URLRequestCachePolicy::useProtocolCachePolicy, 60);
    request.httpMethod = "GET";
    request.addValue("Bearer " + accessToken, "Authorization");
    auto session = URLSession::sessionWithConfiguration(
        URLSessionConfiguration::defaultSessionConfiguration(), boxManager, &NSOperationQueue::mainQueue());
    downloadTask_ = session->downloadTaskWithRequest(request);
    downloadTask_->setTaskDescription(file.name);
    // Written where it lands, and no byte past the listing's count.
    downloadTask_->setTemporaryDirectory(documentsPath());
    if (listed && *listed > 0) downloadTask_->setDeclaredBodyBytes(*listed);
    downloadTask_->resume();
}

void BoxNetViewController::renameFile(const BoxEntry& file) {
    showAlertWithTextFieldWithTitle(sharedAs<UIViewController>(), "Enter Name",
                                    "Please enter your name below.", "Your name", true,
                                    [weak = weakSelf(), file](const std::string& text) {
                                        if (auto screen = weak.lock()) screen->rename(file, text);
                                    });
}

void BoxNetViewController::rename(const BoxEntry& file, const std::string& typed) {
    const std::string newName = trimmingWhitespaceAndNewlines(typed);
    if (newName.empty()) return presentOKAlert(std::nullopt, "File name cannot be empty");
    const std::string wanted = lowercased(newName);
    for (const auto& other : arrFiles) {
        if (other.id() == file.id()) continue;
        if (lowercased(trimmingWhitespaceAndNewlines(stringByDeletingPathExtension(other.name))) == wanted)
            return presentOKAlert("Alert", "A file with this name already exists.");
    }
    withToken([file, newName](BoxNetViewController& screen, const std::string& token) {
        showHud();
        screen.boxManager->renameFile(file.id(), file.name, newName, token,
                                      [weak = screen.weakSelf()](bool success, const std::string&) {
                                          if (!success) return hidehud();
                                          DispatchQueue::main().async([weak] {
                                              if (auto screen = weak.lock())
                                                  return screen->fetchFolderItems();
                                              hidehud();
                                          });
                                      });
    });
}

void BoxNetViewController::confirmDeleteFile(const BoxEntry& file) {
    simpleAlertWithActionWithTitle(sharedAs<UIViewController>(), file.name,
                                   "Are you sure you want to delete this file?", "OK", "Cancel",
                                   [weak = weakSelf(), file](bool confirmed) {
                                       auto screen = weak.lock();
                                       if (confirmed && screen) screen->deleteFile(file);
                                   });
}

void BoxNetViewController::deleteFile(const BoxEntry& file) {
    withToken([file](BoxNetViewController& screen, const std::string& token) {
        showHud();
        screen.boxManager->deleteFile(
            file.id(), token, [weak = screen.weakSelf(), id = file.id()](bool success) {
                consoleLog(std::string("Deleted: ") + (success ? "true" : "false"));
                DispatchQueue::main().async([weak, id, success] {
                    hidehud();
                    if (!success) return consoleLog("Delete failed");
                    auto screen = weak.lock();
                    if (!screen) return;
                    auto& files = screen->arrFiles;
                    const auto found = std::find_if(files.begin(), files.end(), [&id](const BoxEntry& entry) {
                        return entry.id() == id;
                    });
                    if (found == files.end()) return;
                    const int row = static_cast<int>(found - files.begin());
                    auto table = screen->tableView.lock();
                    const auto remove = [&files, found, table, row] {
                        files.erase(found);
                        if (table)
                            table->deleteRowsAtIndexPaths({IndexPath{row, 1}},
                                                          UITableViewRowAnimation::automatic);
                    };
                    if (table) {
                        table->performBatchUpdates(remove);
                    } else {
                        remove();
                    }
                });
            });
    });
}

std::shared_ptr<UISwipeActionsConfiguration>
BoxNetViewController::trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView&,
                                                                         const IndexPath& indexPath) {
    const bool isFolder = indexPath.section == 0;
    const auto& list = isFolder ? arrFolders : arrFiles;
    const auto row = static_cast<std::size_t>(indexPath.row);
    if (row >= list.size()) return nullptr;
    auto action = UIContextualAction::contextualActionWithStyle(
        UIContextualActionStyle::destructive, "Delete",
        [weak = weakSelf(), entry = list[row], isFolder](UIContextualAction&, const std::shared_ptr<UIView>&,
                                                         const UIContextualAction::Completion& completion) {
            auto screen = weak.lock();
            if (!screen || !BoxAuthManager::storedAccessToken()) return;
            screen->swipeDelete(entry, isFolder);
            completion(true);
        });
    return UISwipeActionsConfiguration::configurationWithActions({action});
}

void BoxNetViewController::swipeDelete(const BoxEntry& entry, bool isFolder) {
    const auto token = BoxAuthManager::storedAccessToken();
    if (!token) return;
    auto relist = [weak = weakSelf()](bool success) {
        if (!success) return;
        DispatchQueue::main().async([weak] {
            if (auto screen = weak.lock()) screen->fetchFolderItems();
        });
    };
    if (isFolder) {
        boxManager->deleteFolder(entry.id(), *token, BoxFolderDeletion::recursive, relist);
    } else {
        boxManager->deleteFile(entry.id(), *token, relist);
    }
}

void BoxNetViewController::createFolder() {
    auto alert = UIAlertController::alertControllerWithTitle("Create Folder", "Enter folder name",
                                                             UIAlertControllerStyle::alert);
    alert->addTextFieldWithConfigurationHandler(
        [](UITextField& field) { field.placeholder = "Folder name"; });
    std::weak_ptr<UIAlertController> weakAlert = alert;
    alert->addAction(UIAlertAction::actionWithTitle(
        "Create", UIAlertActionStyle::defaultStyle, [weak = weakSelf(), weakAlert](UIAlertAction&) {
            auto screen = weak.lock();
            auto shown = weakAlert.lock();
            if (!screen || !shown || shown->textFields().empty()) return;
            const std::string name = shown->textFields().front()->text;
            if (name.empty()) return;
            screen->withToken([name](BoxNetViewController& screen, const std::string& token) {
                showHud();
                screen.boxManager->createFolder(
                    name, screen.folderId, token,
                    [weak = screen.weakSelf()](bool success, const std::optional<BoxEntry>& folder) {
                        if (!success) {
                            consoleLog("Folder creation failed");
                            return hidehud();
                        }
                        consoleLog("Folder created: " + (folder ? folder->name : std::string()));
                        DispatchQueue::main().async([weak] {
                            if (auto screen = weak.lock()) return screen->fetchFolderItems();
                            hidehud();
                        });
                    });
            });
        }));
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel, nullptr));
    presentViewController(alert, true);
}

void BoxNetViewController::confirmLogout() {
    simpleAlertWithActionWithTitle(
        sharedAs<UIViewController>(), "Logout", "Are you sure you want to logout from Box?", "Logout",
        "Cancel", [weak = weakSelf()](bool confirmed) {
            auto screen = weak.lock();
            const auto token = BoxAuthManager::storedAccessToken();
            if (!confirmed || !screen || !token) return;
            showHud();
            const auto auth = BoxAuthManager::shared();
            screen->boxManager->revokeToken(*token, auth->clientID, auth->clientSecret, [weak](bool success) {
                hidehud();
                if (!success) return;
                DispatchQueue::main().async([weak] {
                    BoxAuthManager::shared()->clearTokens();
                    if (auto screen = weak.lock()) screen->signedOut();
                });
            });
        });
}

void BoxNetViewController::signedOut() {
    arrFiles.clear();
    arrFolders.clear();
    if (auto table = tableView.lock()) table->reloadData();
    updateEmptyState();
    setupNavigationBar();
    // The older list of cloud services, when it opened this screen, is where a logout returns to; it is the
    // one screen that signs Box accounts out for the screens it opened (LogOutDelegarte).
    auto navigation = navigationController();
    if (!navigation) return;
    for (const auto& screen : navigation->viewControllers())
        if (std::dynamic_pointer_cast<LogOutDelegarte>(screen)) {
            navigation->popToViewController(screen, true);
            return;
        }
}

// -- uploads --

void BoxNetViewController::uploadButtonTapped() {
    if (isUploadFiles) {
        uploadSelectedFiles();
    } else {
        openDocumentPicker();
    }
}

void BoxNetViewController::uploadSelectedFiles() {
    if (arrUploadFiles.empty()) return;
    showProgressAlert("Uploading...", "\n\n");
    if (auto token = BoxAuthManager::storedAccessToken()) return startUploads(*token);
    auto continueWithToken = [weak = weakSelf()](const std::optional<std::string>& accessToken) {
        DispatchQueue::main().async([weak, accessToken] {
            if (auto screen = weak.lock()) screen->startUploads(accessToken);
        });
    };
    if (BoxAuthManager::storedRefreshToken()) {
        BoxAuthManager::shared()->refreshAccessToken(continueWithToken);
    } else {
        BoxAuthManager::shared()->login(continueWithToken);
    }
}

void BoxNetViewController::closeUploadWithoutToken() {
    transferProgress.dismiss([weak = weakSelf()] {
        if (auto screen = weak.lock()) screen->presentOKAlert("Login required", "");
    });
}

void BoxNetViewController::startUploads(const std::optional<std::string>& accessToken) {
    ASSERT_MAIN_THREAD();
    if (!accessToken) return closeUploadWithoutToken();
    struct Batch {
        std::size_t finished = 0;
        std::size_t total = 0;
        // Each upload that failed, by its own name, in the order of their ends: with what the service said
        // when it refused it, else named as not uploaded (the file could not be read, the transfer broke off
        // or timed out).
        std::string refusals;
    };
    auto batch = std::make_shared<Batch>();
    batch->total = arrUploadFiles.size();
    boxManager->uploadFailureHandler = [batch](const std::string& fileName,
                                               const std::optional<std::string>& serviceWords) {
        consoleLog("❌ Upload failed: " + fileName + (serviceWords ? ": " + *serviceWords : ""));
        if (!batch->refusals.empty()) batch->refusals += "\n";
        batch->refusals += serviceWords ? fileName + ": " + *serviceWords : fileName + " was not uploaded";
    };
    for (const auto& file : arrUploadFiles) {
        boxManager->uploadFile(
            URL::fileURLWithPath(file->url.path()), folderId, *accessToken,
            [weak = weakSelf()](double fraction) {
                DispatchQueue::main().async([weak, fraction] {
                    if (auto screen = weak.lock()) screen->updateProgress(fraction);
                });
            },
            // Whichever closure the slot holds counts every upload of the batch; failures were told by name.
            [weak = weakSelf(), batch](bool) {
                if (++batch->finished != batch->total) return;
                DispatchQueue::main().async([weak, refusals = batch->refusals] {
                    auto screen = weak.lock();
                    if (!screen) return;
                    // A refused upload is told with the service's own words, never shown as a success.
                    screen->transferProgress.dismiss([weak, refusals] {
                        auto screen = weak.lock();
                        if (screen && !refusals.empty()) screen->presentOKAlert("Upload failed", refusals);
                    });
                    screen->fetchFolderItems();
                });
            });
    }
}

void BoxNetViewController::openDocumentPicker() {
    auto picker = UIDocumentPickerViewController::initWithDocumentTypes({"public.item", "public.folder"},
                                                                        UIDocumentPickerMode::open);
    picker->allowsMultipleSelection = false;
    picker->shouldShowFileExtensions = true;
    picker->delegate = weakAs<UIDocumentPickerDelegate>();
    picker->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    presentViewController(picker, true);
}

void BoxNetViewController::documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController&,
                                                                const std::vector<URL>& urls) {
    uploadPickedItem(urls);
}

void BoxNetViewController::uploadPickedItem(const std::vector<URL>& urls) {
    if (urls.empty()) return;
    const auto& files = NSFileManager::defaultManager();
    const auto isFolder = [&files](const URL& url) {
        bool directory = false;
        return files.fileExistsAtPath(url.path(), directory) && directory;
    };
    for (const auto& url : urls) {
        consoleLog("📄 Selected: " + url.lastPathComponent());
        consoleLog("📁 Path: " + url.path());
        consoleLog(std::string("📦 Is Folder: ") + (isFolder(url) ? "true" : "false"));
    }
    const URL& first = urls.front();
    consoleLog("📁 Selected Folder: " + first.path());
    const auto token = BoxAuthManager::storedAccessToken();
    if (!token) return;
    if (isFolder(first)) return boxManager->uploadFolder(first, folderId, *token);
    boxManager->uploadFile(
        first, folderId, *token, [](double) {},
        [weak = weakSelf()](bool) {
            DispatchQueue::main().async([weak] {
                if (auto screen = weak.lock()) screen->fetchFolderItems();
            });
        });
}
