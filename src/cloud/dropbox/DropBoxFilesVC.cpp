#include "cloud/dropbox/DropBoxFilesVC.h"

#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/dropbox/DBClientsManager.h"
#include "platform/system/SFSafariViewController.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIAction.h"
#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UITextField.h"
#include "shared/AlertExtensions.h"
#include "shared/AppServices.h"
#include "shared/FileIconHelper.h"
#include "shared/LandDownload.h"
#include "shared/TableEmptyState.h"
#include "shared/UIColorExtensions.h"
#include "shared/UploadFailureAlert.h"
#include "shared/cloudCell.h"

#include <cstdio>
#include <utility>

namespace {

// Folders, then files in section 1.
constexpr int foldersSection = 0;

std::string dateText(const std::optional<Date>& date) {
    if (!date) return "";
    NSDateFormatter formatter;
    formatter.dateFormat = "dd MMM yyyy HH:mm";
    return formatter.stringFromDate(*date);
}

// Opens the authorization page as the system would, in the browser.
void openAuthorizationPage(const URL& url) {
    UIApplication::sharedApplication().openURL(url);
}

} // namespace

// -- life cycle --

void DropBoxFilesVC::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    if (!appDelegate) appDelegate = appServices();
    if (strCurrentDirectory) {
        setTitle(lastPathComponent(*strCurrentDirectory));
    } else {
        strCurrentDirectory = "";
        setTitle("DropBox");
    }
    getTheDropBoxFiles();
    counter = 0;
    if (operationType_ == 0) btnUpload->enabled = false;
}

void DropBoxFilesVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    btnUpload->setTitle(NSLocalizedString("Upload"), UIControlStateNormal);
    btnLogout->setTitle(NSLocalizedString("Logout"), UIControlStateNormal);
}

void DropBoxFilesVC::showAlert(const std::string& title, const std::string& message) {
    presentOkAlert(sharedAs<UIViewController>(), title, message, "OK");
}

// -- listing --

void DropBoxFilesVC::getTheDropBoxFiles() {
    ASSERT_MAIN_THREAD();
    arrFiles.clear();
    arrFolders.clear();
    auto client = DBClientsManager::authorizedClient();
    if (!client) {
        tblView->reloadData();
        updateEmptyMessageWithTableView(*tblView, arrFolders, arrFiles);
        return;
    }
    if (appDelegate) appDelegate->showHud();
    const int generation = ++listingGeneration_;
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    client->listFolder(strCurrentDirectory.value_or(""),
                       [weakSelf, generation](std::optional<DBUserClient::ListFolderResult> result,
                                              std::optional<DBRequestError> error) {
                           auto self = weakSelf.lock();
                           if (!self) return;
                           // A listing overtaken by a newer one shows nothing of its own.
                           if (generation == self->listingGeneration_) {
                               if (result) {
                                   for (auto& entry : result->entries) {
                                       if (entry.kind == DBMetadata::Kind::file)
                                           self->arrFiles.push_back(std::move(entry));
                                       if (entry.kind == DBMetadata::Kind::folder)
                                           self->arrFolders.push_back(std::move(entry));
                                   }
                               } else if (error) {
                                   self->showListingError(*error);
                               }
                           }
                           if (self->appDelegate) self->appDelegate->hidehud();
                           self->tblView->reloadData();
                           updateEmptyMessageWithTableView(*self->tblView, self->arrFolders, self->arrFiles);
                       });
}

void DropBoxFilesVC::showListingError(const DBRequestError& error) {
    switch (error.kind) {
    case DBRequestError::Kind::route:
        showAlert("Route-specific error", error.pathError ? "Invalid path: " + *error.pathError : "");
        return;
    case DBRequestError::Kind::internalServerError:
    case DBRequestError::Kind::badInput:
    case DBRequestError::Kind::rateLimit:
    case DBRequestError::Kind::http:
    case DBRequestError::Kind::client:
        showAlert("Generic request error", error.text);
        return;
    case DBRequestError::Kind::access:
        showAlert("Generic request error", "");
        return;
    case DBRequestError::Kind::authorization:
        DispatchQueue::main().async([] {
            DBClientsManager::unlinkAndResetClients();
            DBClientsManager::authorizeFromController(openAuthorizationPage);
        });
        return;
    }
}

// -- table --

int DropBoxFilesVC::numberOfSectionsInTableView(UITableView&) {
    return 2;
}

int DropBoxFilesVC::numberOfRowsInSection(UITableView&, int section) {
    return static_cast<int>(section == foldersSection ? arrFolders.size() : arrFiles.size());
}

std::optional<std::string> DropBoxFilesVC::titleForHeaderInSection(UITableView& tableView, int section) {
    if (numberOfRowsInSection(tableView, section) == 0) return std::nullopt;
    return section == foldersSection ? "Folders" : "Files";
}

CGFloat DropBoxFilesVC::heightForHeaderInSection(UITableView& tableView, int section) {
    return numberOfRowsInSection(tableView, section) > 0 ? 35 : 0.01;
}

std::string DropBoxFilesVC::sizeText(const std::optional<std::uint64_t>& bytes) {
    if (!bytes) return "";
    char text[64];
    const double megabytes = static_cast<double>(*bytes) / 1048576.0;
    if (megabytes >= 1) {
        std::snprintf(text, sizeof text, "%.1f MB", megabytes);
    } else {
        std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(*bytes) / 1024.0);
    }
    return text;
}

std::shared_ptr<UITableViewCell> DropBoxFilesVC::cellForRowAtIndexPath(UITableView&,
                                                                       const IndexPath& indexPath) {
    auto nib = UINib::nibWithNibName("cloudCell");
    auto cell = nib ? nib->firstViewOfClass<cloudCell>(this) : nullptr;
    if (!cell) return std::make_shared<UITableViewCell>();
    auto icon = cell->iconImageView.lock();
    auto title = cell->titleLabel.lock();
    auto subtitle = cell->subtitleLabel.lock();
    auto background = cell->bgImageView.lock();
    if (indexPath.section == foldersSection) {
        const auto& folder = arrFolders.at(static_cast<std::size_t>(indexPath.row));
        cell->configureWithIconBgColor(UIColor::clearColor());
        if (title) title->text = folder.name;
        if (icon) icon->image = UIImage::imageNamed("imgFolderIcon");
        if (subtitle) subtitle->hidden = true;
        cell->accessoryType = UITableViewCellAccessoryType::disclosureIndicator;
        if (background) {
            background->isAccessibilityElement = true;
            background->accessibilityLabel = folder.name;
            background->accessibilityTraits = UIAccessibilityTraitButton;
        }
        return cell;
    }
    const auto& file = arrFiles.at(static_cast<std::size_t>(indexPath.row));
    cell->configureWithIconBgColor(settingIconBG().value_or(UIColor::clearColor()));
    const std::string name = file.name.empty() ? lastPathComponent(file.pathDisplay.value_or("")) : file.name;
    if (icon) {
        auto image = FileIconHelper::getImageForExtension(pathExtension(name));
        icon->image = image ? image : UIImage::imageNamed("other");
    }
    if (title) title->text = stringByDeletingPathExtension(name);
    if (subtitle) subtitle->text = sizeText(file.size) + " • " + dateText(file.serverModified);
    auto more = std::make_shared<UIButton>(UIButtonType::system, CGRectMake(0, 0, 22, 22));
    more->setImage(UIImage::systemImageNamed("ellipsis"), UIControlStateNormal);
    more->tintColor = UIColor::grayColor();
    more->tag = indexPath.row;
    more->accessibilityIdentifier = "dropbox.more." + std::to_string(indexPath.row);
    more->accessibilityLabel = "Options";
    more->menu = itemActionMenu(indexPath);
    more->showsMenuAsPrimaryAction = true;
    cell->accessoryView = more;
    if (background) {
        background->isAccessibilityElement = true;
        background->accessibilityLabel = name;
    }
    if (isUploadMode()) {
        cell->userInteractionEnabled = false;
        if (icon) icon->userInteractionEnabled = false;
        if (title) title->enabled = false;
        if (subtitle) subtitle->enabled = false;
        more->enabled = false;
    }
    return cell;
}

void DropBoxFilesVC::didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    tableView.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == foldersSection) {
        const auto& folder = arrFolders.at(static_cast<std::size_t>(indexPath.row));
        const std::string folderPath = folder.pathLower.value_or("");
        auto next = std::make_shared<DropBoxFilesVC>();
        next->setDropboxViewControllerFileOperationType(operationType_);
        next->arrFilesToUpload = arrFilesToUpload;
        next->strCurrentDirectory = folderPath;
        if (operationType_ == 1) {
            next->currentpath =
                !currentpath || currentpath->empty() ? folderPath : *currentpath + "/" + folder.name;
        } else {
            // Downloads below the root go into the same local folder as at the root.
            next->currentpath = currentpath;
        }
        if (auto navigation = navigationController()) navigation->pushViewController(next, true);
        return;
    }
    if (isUploadMode()) return;
    const auto entry = arrFiles.at(static_cast<std::size_t>(indexPath.row));
    downloadPath = entry.pathLower.value_or("");
    alertDownloadController = UIAlertController::alertControllerWithTitle(
        NSLocalizedString("Dropbox"), "Download " + lastPathComponent(downloadPath) + "?",
        UIAlertControllerStyle::alert);
    alertDownloadController->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString("No"), UIAlertActionStyle::defaultStyle));
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    alertDownloadController->addAction(UIAlertAction::actionWithTitle(
        NSLocalizedString("Yes"), UIAlertActionStyle::defaultStyle, [weakSelf, entry](UIAlertAction&) {
            if (auto self = weakSelf.lock()) self->downloadFile(entry);
        }));
    presentViewController(alertDownloadController, true);
}

// -- row menu --

std::shared_ptr<UIMenu> DropBoxFilesVC::itemActionMenu(const IndexPath& indexPath) {
    const auto entry = arrFiles.at(static_cast<std::size_t>(indexPath.row));
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    auto view =
        UIAction::actionWithTitle("View", UIImage::systemImageNamed("eye"), "", [weakSelf, entry](UIAction&) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The name is one path segment of the address: a "#" or "?" in it stays part of the name.
            const std::string address =
                DBClientsManager::configuration().webBaseURL + "/home/" + percentEncoded(entry.name);
            if (auto browser = SFSafariViewController::initWithURL(URL::URLWithString(address)))
                self->presentViewController(browser, true);
        });
    auto download = UIAction::actionWithTitle("Download", UIImage::systemImageNamed("square.and.arrow.down"),
                                              "", [weakSelf, entry](UIAction&) {
                                                  if (auto self = weakSelf.lock()) self->downloadFile(entry);
                                              });
    auto rename = UIAction::actionWithTitle(
        "Rename", UIImage::systemImageNamed("pencil"), "", [weakSelf, entry](UIAction&) {
            auto self = weakSelf.lock();
            if (!self) return;
            auto alert = UIAlertController::alertControllerWithTitle("Rename File", "Enter new name",
                                                                     UIAlertControllerStyle::alert);
            const std::string current = stringByDeletingPathExtension(entry.name);
            alert->addTextFieldWithConfigurationHandler([current](UITextField& field) {
                field.placeholder = "File name";
                field.text = current;
            });
            std::weak_ptr<UIAlertController> weakAlert = alert;
            alert->addAction(UIAlertAction::actionWithTitle(
                "OK", UIAlertActionStyle::defaultStyle, [weakSelf, weakAlert, entry](UIAlertAction&) {
                    auto self = weakSelf.lock();
                    auto alert = weakAlert.lock();
                    if (!self || !alert) return;
                    const std::string text =
                        alert->textFields().empty() ? "" : alert->textFields().front()->text;
                    if (text.empty()) return self->showAlert("Error", "File name cannot be empty");
                    self->renameFile(entry, text);
                }));
            alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
            self->presentViewController(alert, true);
        });
    auto remove = UIAction::actionWithTitle(
        "Delete", UIImage::systemImageNamed("trash"), "", [weakSelf, entry](UIAction&) {
            auto self = weakSelf.lock();
            if (!self) return;
            auto alert = UIAlertController::alertControllerWithTitle(
                entry.name, "Are you sure you want to delete this file?", UIAlertControllerStyle::alert);
            alert->addAction(UIAlertAction::actionWithTitle("Delete", UIAlertActionStyle::destructive,
                                                            [weakSelf, entry](UIAlertAction&) {
                                                                if (auto self = weakSelf.lock())
                                                                    self->deleteFile(entry);
                                                            }));
            alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
            self->presentViewController(alert, true);
        });
    return UIMenu::menuWithTitle("Options", nullptr, "", 0, {view, download, rename, remove});
}

// -- folders --

void DropBoxFilesVC::addFolderToCurrentPath() {
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    showAlertWithTextFieldWithTitle(sharedAs<UIViewController>(), "Add Folder", "Enter folder name",
                                    "Folder name", true, [weakSelf](const std::string& text) {
                                        auto self = weakSelf.lock();
                                        if (!self) return;
                                        if (text.empty())
                                            return self->showAlert("Error", "Folder name cannot be empty.");
                                        self->createFolderWithName(text);
                                    });
}

void DropBoxFilesVC::createFolderWithName(const std::string& name) {
    ASSERT_MAIN_THREAD();
    auto client = DBClientsManager::authorizedClient();
    if (name.empty() || !client) return;
    const std::string path =
        currentpath && !currentpath->empty() ? strCurrentDirectory.value_or("") + "/" + name : "/" + name;
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    client->createFolder(
        path, false, [weakSelf](std::optional<DBMetadata> folder, std::optional<DBRequestError> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (folder) {
                self->getTheDropBoxFiles();
                self->showAlert("Success", "Folder '" + folder->name + "' created.");
                return;
            }
            self->showAlert("Error",
                            error && !error->text.empty() ? error->text : "Failed to create folder.");
        });
}

// -- uploads --

void DropBoxFilesVC::btnUploadClicked() {
    uploadFile();
}

void DropBoxFilesVC::uploadFile() {
    ASSERT_MAIN_THREAD();
    if (counter >= static_cast<std::int32_t>(arrFilesToUpload.size())) {
        transferProgress.dismiss();
        tellUploadFailures();
        return;
    }
    auto client = DBClientsManager::authorizedClient();
    if (!client) return;
    const auto& recording = arrFilesToUpload.at(static_cast<std::size_t>(counter));
    const std::string localPath = recording->url.path();
    const std::string fileName = recording->nameWithExtension();
    std::string folder =
        currentpath && !currentpath->empty() ? *currentpath : strCurrentDirectory.value_or("");
    if (folder.empty()) folder = "/";
    if (!folder.ends_with('/')) folder += "/";
    if (counter == 0) showUploadProgressPopupWithTitle("Uploading...", fileName);
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    // The recording is streamed from its file; one that cannot be read fails like any other upload.
    runningTransfer_ = client->upload(
        folder + fileName, DBWriteMode::overwrite, true, false, URL::fileURLWithPath(localPath),
        [weakSelf, fileName](std::optional<DBMetadata>, std::optional<DBRequestError> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (error) {
                const std::string reason = error->text.empty() ? "Dropbox did not take it" : error->text;
                consoleLog("Upload error: " + fileName + ": " + reason);
                DispatchQueue::main().async([weakSelf, fileName, reason] {
                    if (auto self = weakSelf.lock()) self->failedUploads_.emplace_back(fileName, reason);
                });
            }
            ++self->counter;
            DispatchQueue::main().async([weakSelf] {
                auto self = weakSelf.lock();
                if (!self) return;
                self->getTheDropBoxFiles();
                self->uploadFile();
            });
        });
    observeTransferProgress();
}

void DropBoxFilesVC::showUploadProgressPopupWithTitle(const std::string& title, const std::string& fileName) {
    transferProgress.showProgressAlert(*this, title, "\n\n\n\n");
    if (transferProgress.progressLabel)
        transferProgress.progressLabel->text = title + " " + lastPathComponent(fileName);
}

void DropBoxFilesVC::observeTransferProgress() {
    if (!runningTransfer_) return;
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    std::weak_ptr<NSProgress> weakProgress = runningTransfer_;
    runningTransferObservation_ =
        runningTransfer_->addFractionCompletedObserver([weakSelf, weakProgress](double) {
            auto progress = weakProgress.lock();
            if (!progress) return;
            const std::int64_t written = progress->completedUnitCount();
            const std::int64_t expected = progress->totalUnitCount();
            if (expected <= 0) return;
            DispatchQueue::main().async([weakSelf, written, expected] {
                auto self = weakSelf.lock();
                if (!self || !self->transferProgress.progressLabel) return;
                const float fraction = static_cast<float>(written) / static_cast<float>(expected);
                self->transferProgress.updateProgress(fraction);
                self->transferProgress.progressLabel->text =
                    std::to_string(static_cast<int>(fraction * 100)) + "%";
            });
        });
}

// -- downloads --

void DropBoxFilesVC::downloadFile(const DBMetadata& entry) {
    ASSERT_MAIN_THREAD();
    auto client = DBClientsManager::authorizedClient();
    if (!client) return;
    showUploadProgressPopupWithTitle("Downloading...", entry.name);
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    const std::string folder = currentpath.value_or("");
    runningTransfer_ = client->download(
        entry.pathLower.value_or(""),
        [weakSelf, entry, folder](std::optional<DBMetadata> metadata, std::optional<URL> location,
                                  std::optional<DBRequestError> error) {
            // The temporary file goes when this returns: it is kept (or not) now.
            std::optional<std::string> written;
            if (location && !error && !folder.empty()) {
                // The size is the one Dropbox-API-Result declared for these bytes.
                auto kept = landDownload(location->path(), folder, entry.name,
                                         DeclaredSize::ofOptional(metadata ? metadata->size : std::nullopt),
                                         {TakenName::nextFreeName, ICloudCopy::whileICloudSyncIsOn});
                if (kept) {
                    written = *kept;
                } else {
                    consoleLog("Download not kept: " + kept.error().localizedDescription);
                }
            }
            DispatchQueue::main().async([weakSelf, written] {
                if (auto self = weakSelf.lock()) self->finishDownload(written);
            });
        },
        folder);
    observeTransferProgress();
}

void DropBoxFilesVC::tellUploadFailures() {
    ASSERT_MAIN_THREAD();
    if (failedUploads_.empty()) return;
    const auto failures = std::exchange(failedUploads_, {});
    const auto& [name, reason] = failures.front();
    const std::size_t others = failures.size() - 1;
    showUploadFailure(name, others == 0 ? reason
                                        : reason + " (and " + std::to_string(others) + " more not uploaded)");
}

void DropBoxFilesVC::finishDownload(const std::optional<std::string>& writtenPath) {
    transferProgress.dismiss();
    if (!writtenPath) return showAlert("Error", "Something went wrong, please try again later.");
    getTheDropBoxFiles();
}

// -- rename and delete --

void DropBoxFilesVC::renameFile(const DBMetadata& entry, const std::string& newName) {
    ASSERT_MAIN_THREAD();
    std::string name = newName;
    if (const std::string extension = pathExtension(entry.name); !extension.empty()) name += "." + extension;
    const std::string ownPath = entry.pathLower.value_or("");
    for (const auto& other : arrFiles) {
        if (other.pathLower.value_or("") != ownPath && caseFolded(other.name) == caseFolded(name))
            return showAlert("Error", "A file with this name already exists.");
    }
    auto client = DBClientsManager::authorizedClient();
    if (!client) return;
    std::string target = stringByDeletingLastPathComponent(ownPath);
    if (!target.ends_with('/')) target += "/";
    target += name;
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    client->move(ownPath, target, false,
                 [weakSelf](std::optional<DBMetadata> moved, std::optional<DBRequestError>) {
                     DispatchQueue::main().async([weakSelf, renamed = moved.has_value()] {
                         auto self = weakSelf.lock();
                         if (!self) return;
                         if (renamed) return self->getTheDropBoxFiles();
                         self->showAlert("Error", "Failed to rename file.");
                     });
                 });
}

void DropBoxFilesVC::deleteFile(const DBMetadata& entry) {
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    simpleAlertWithActionWithTitle(
        sharedAs<UIViewController>(), entry.name, "Are you sure you want to delete this file?", "Delete",
        "Cancel", [weakSelf, entry](bool confirmed) {
            auto self = weakSelf.lock();
            auto client = DBClientsManager::authorizedClient();
            if (!confirmed || !self || !client) return;
            client->deleteItem(entry.pathLower.value_or(""),
                               [weakSelf](std::optional<DBMetadata> deleted, std::optional<DBRequestError>) {
                                   DispatchQueue::main().async([weakSelf, done = deleted.has_value()] {
                                       auto self = weakSelf.lock();
                                       if (!self) return;
                                       if (done) return self->getTheDropBoxFiles();
                                       self->showAlert("Error", "Failed to delete file.");
                                   });
                               });
        });
}

// -- logout --

void DropBoxFilesVC::btnLogOutCLicked() {
    std::weak_ptr<DropBoxFilesVC> weakSelf = weakAs<DropBoxFilesVC>();
    simpleAlertWithActionWithTitle(
        sharedAs<UIViewController>(), "Logout", "Are you sure you want to logout from Dropbox?", "OK",
        "Cancel", [weakSelf](bool confirmed) {
            auto self = weakSelf.lock();
            if (!confirmed || !self) return;
            DBClientsManager::unlinkAndResetClients();
            auto alert = UIAlertController::alertControllerWithTitle(
                "Signed Out", "You have successfully signed out.", UIAlertControllerStyle::alert);
            alert->addAction(UIAlertAction::actionWithTitle(
                "OK", UIAlertActionStyle::defaultStyle, [weakSelf](UIAlertAction&) {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    if (auto navigation = self->navigationController())
                        navigation->popToRootViewControllerAnimated(true);
                }));
            self->presentViewController(alert, true);
        });
}

void DropBoxFilesVC::DownoloadingTheDropBoxFile(const std::string&) {
    if (!appDelegate) return;
    appDelegate->setUpProgressViewWithTitle("Download Progress", lastPathComponent(downloadPath));
    appDelegate->showDownloadProgressinView();
}
