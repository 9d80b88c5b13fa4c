#include "cloud/onedrive/ODXItemCollectionViewController.h"

#include "cloud/onedrive/ODXActionController.h"
#include "cloud/onedrive/OneDriveAppConfiguration.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"
#include "shared/AppServices.h"
#include "shared/CloudFile.h"
#include "shared/CloudUtility.h"
#include "shared/LandDownload.h"
#include "shared/SignInNotSavedAlert.h"

#include <algorithm>
#include <cerrno>
#include <unordered_set>

namespace {

constexpr double uploadStepDelay = 0.03;

// The subtitle's first half: the delegate's date text. Empty without a date.
std::string modifiedDateText(const std::optional<Date>& date) {
    const auto delegate = appServices();
    return date && delegate ? delegate->getTheFormatDate(*date) : "";
}

std::string errorTitle(const ODError& error) {
    if (error.isSignInCanceled()) return "Sign-in was canceled!";
    if (error.isAuthenticationError()) return "There was an error in the sign-in flow!";
    if (error.isClientError()) return "Oops, we sent a bad request!";
    return "Uh oh, an error occurred!";
}

} // namespace

// -- life cycle --

void ODXItemCollectionViewController::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    appDelegate = appServices();
    newFolder->enabled = false;
    logout->enabled = false;
    upload->enabled = false;

    items.clear();
    itemsLookup.clear();
    refreshControl = std::make_shared<UIRefreshControl>();
    refreshControl->addTarget(sharedAs<ODXItemCollectionViewController>(),
                              &ODXItemCollectionViewController::refresh, "refresh",
                              UIControlEventValueChanged);
    tableView->refreshControl = refreshControl;
    progressController = std::make_shared<ODXProgressViewController>(weakAs<UIViewController>());

    ODClient::setConfiguration(oneDriveAppConfiguration());

    actions = std::make_shared<UIBarButtonItem>("", nullptr, UIBarButtonItemStyle::plain);
    actions->setAction(sharedAs<ODXItemCollectionViewController>(),
                       &ODXItemCollectionViewController::actionsBtn, "actionsBtn");
    actions->accessibilityIdentifier = "onedrive.actionsButton";
    actions->accessibilityLabel = "Actions";

    if (!client) client = ODClient::loadCurrentClient();
    if (!currentItem) setTitle("OneDrive");
    if (currentItem && arrUpload && !arrUpload->empty()) upload->enabled = true;
    if (auto navigation = navigationController())
        navigation->navigationBar()->titleTextAttributes.foregroundColor = UIColor::blackColor();

    signIn = UIBarButtonItem::initWithTitle("Sign in", UIBarButtonItemStyle::plain,
                                            sharedAs<ODXItemCollectionViewController>(),
                                            &ODXItemCollectionViewController::signInAction, "signInAction");
    signIn->accessibilityIdentifier = "onedrive.signInButton";
    navigationItem().setRightBarButtonItem(signIn);

    if (client) {
        navigationItem().setRightBarButtonItem(actions);
        loadChildren();
    } else {
        signInAction();
    }
}

void ODXItemCollectionViewController::onMainQueue(std::function<void(ODXItemCollectionViewController&)> work,
                                                  double delaySeconds) {
    std::weak_ptr<ODXItemCollectionViewController> weakSelf = weakAs<ODXItemCollectionViewController>();
    auto run = [weakSelf, work] {
        if (auto self = weakSelf.lock()) work(*self);
    };
    if (delaySeconds > 0) {
        DispatchQueue::main().asyncAfter(delaySeconds, run);
    } else {
        DispatchQueue::main().async(run);
    }
}

ODItem ODXItemCollectionViewController::folderShown() const {
    if (currentItem) return *currentItem;
    ODItem root;
    root.id = "root";
    root.name = title();
    return root;
}

// -- signing in and out --

void ODXItemCollectionViewController::signInAction() {
    ASSERT_MAIN_THREAD();
    ODClient::authenticatedClientWithCompletion([weakSelf = weakAs<ODXItemCollectionViewController>()](
                                                    std::shared_ptr<ODClient> signedIn,
                                                    std::optional<ODError> error) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (error || !signedIn) {
            self->showErrorAlert(error.value_or(ODError{ODErrorKind::authentication, "No client", 0, ""}));
            return;
        }
        self->onMainQueue([signedIn](ODXItemCollectionViewController& screen) {
            screen.client = signedIn;
            screen.loadChildren();
            screen.navigationItem().setRightBarButtonItem(screen.actions);
            alertIfSignInNotSaved("OneDrive", signedIn->signInSaved());
        });
    });
}

void ODXItemCollectionViewController::logoutBtn() {
    signOutAction();
}

void ODXItemCollectionViewController::signOutAction() {
    ASSERT_MAIN_THREAD();
    if (!client) return;
    client->signOut([weakSelf = weakAs<ODXItemCollectionViewController>()](std::optional<ODError>) {
        if (auto self = weakSelf.lock()) {
            self->onMainQueue([](ODXItemCollectionViewController& screen) {
                screen.showSignedOut();
                if (auto navigation = screen.navigationController())
                    navigation->dismissViewControllerAnimated(true);
            });
        }
    });
}

void ODXItemCollectionViewController::showSignedOut() {
    items.clear();
    itemsLookup.clear();
    client.reset();
    currentItem.reset();
    setTitle("OneDrive");
    tableView->reloadData();
    navigationItem().hidesBackButton = true;
    navigationItem().setRightBarButtonItem(signIn);
}

void ODXItemCollectionViewController::CloseBtn() {
    ASSERT_MAIN_THREAD();
    auto home = UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("HomeVC");
    auto window = view()->window();
    if (!home || !window) return;
    window->setRootViewController(UINavigationController::initWithRootViewController(home));
    window->makeKeyAndVisible();
}

// -- listing --

void ODXItemCollectionViewController::refresh() {
    loadChildren();
}

void ODXItemCollectionViewController::loadChildren() {
    ASSERT_MAIN_THREAD();
    if (!client) {
        refreshControl->endRefreshing();
        return;
    }
    newFolder->enabled = true;
    logout->enabled = true;
    const auto& flags = client->serviceFlags();
    const bool noThumbnails =
        std::find(flags.begin(), flags.end(), ODClient::noThumbnailsFlag) != flags.end();
    loadChildrenWithRequest(client->childrenRequest(folderShown().id.value_or("root"),
                                                    noThumbnails ? ODThumbnailExpansion::none
                                                                 : ODThumbnailExpansion::thumbnails));
}

void ODXItemCollectionViewController::loadChildrenWithRequest(const ODChildrenRequest& request) {
    if (!client) return;
    client->getChildren(request,
                        [weakSelf = weakAs<ODXItemCollectionViewController>()](
                            std::vector<ODItem> children, std::optional<ODChildrenRequest> nextRequest,
                            std::optional<ODError> error) {
                            auto self = weakSelf.lock();
                            if (!self) return;
                            if (error) {
                                // An answer that cannot be read changes nothing; every other failed listing
                                // says why, so a refusal (a token refused after its renewal, 429, 503, ...)
                                // never looks like an empty folder.
                                if (error->kind == ODErrorKind::serviceError && error->statusCode == 0)
                                    return;
                                self->showErrorAlert(*error);
                                self->onMainQueue([](ODXItemCollectionViewController& screen) {
                                    screen.onLoadedChildren({});
                                    // The service refused the refresh token and the kit forgot the sign-in:
                                    // offer a new one.
                                    if (screen.client && !screen.client->isSignedIn()) screen.showSignedOut();
                                });
                                return;
                            }
                            self->onMainQueue([children = std::move(children),
                                               nextRequest](ODXItemCollectionViewController& screen) {
                                screen.onLoadedChildren(children);
                                if (nextRequest) screen.loadChildrenWithRequest(*nextRequest);
                            });
                        });
}

void ODXItemCollectionViewController::onLoadedChildren(const std::vector<ODItem>& children) {
    ASSERT_MAIN_THREAD();
    refreshControl->endRefreshing();
    // A folder made here is in items before it has a row, so the rows are looked up themselves.
    std::unordered_set<std::string> listed(itemsLookup.begin(), itemsLookup.end());
    for (const auto& child : children) {
        const std::string& identifier = *child.id;
        if (listed.insert(identifier).second) itemsLookup.push_back(identifier);
        items[identifier] = child;
    }
    loadThumbnails(children);
    tableView->reloadData();
}

void ODXItemCollectionViewController::loadThumbnails(const std::vector<ODItem>&) {}

const ODItem& ODXItemCollectionViewController::itemForIndex(const IndexPath& indexPath) const {
    return items.at(itemsLookup.at(static_cast<std::size_t>(indexPath.row)));
}

// -- table --

int ODXItemCollectionViewController::numberOfSectionsInTableView(UITableView&) {
    return 1;
}

int ODXItemCollectionViewController::numberOfRowsInSection(UITableView&, int) {
    return static_cast<int>(itemsLookup.size());
}

std::shared_ptr<UITableViewCell>
ODXItemCollectionViewController::cellForRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    auto cell = UINib::nibWithNibName("CloudFile")->firstViewOfClass<CloudFile>(this);
    const ODItem& item = itemForIndex(indexPath);
    const std::string name = item.name.value_or("");
    cell->title->text = name;
    cell->subtitle->text = modifiedDateText(item.lastModifiedDateTime) + "  " +
                           CloudUtility::OneDrivefileSize(static_cast<double>(item.size.value_or(0)));
    cell->icon->image =
        item.folder ? UIImage::imageNamed("Folder_cloud") : CloudUtility::getTheImage(pathExtension(name));
    cell->icon->contentMode = UIViewContentMode::scaleAspectFit;
    cell->bgImageView->isAccessibilityElement = true;
    cell->bgImageView->accessibilityLabel = name;
    cell->bgImageView->accessibilityTraits =
        item.folder ? UIAccessibilityTraitButton : UIAccessibilityTraitNone;
    const bool selected =
        selection && std::any_of(selectedItems.begin(), selectedItems.end(),
                                 [&item](const ODItem& chosen) { return chosen.id == item.id; });
    cell->setSelected(selected, false);
    return cell;
}

void ODXItemCollectionViewController::didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    const ODItem item = itemForIndex(indexPath);
    if (item.folder) {
        onMainQueue([item](ODXItemCollectionViewController& screen) {
            if (auto navigation = screen.navigationController())
                navigation->pushViewController(screen.collectionViewWithItem(item), true);
        });
        return;
    }
    if (selection) toggleSelection(item);
    auto alert = UIAlertController::alertControllerWithTitle(
        NSLocalizedString("Download"), item.name.value_or("") + "?", UIAlertControllerStyle::alert);
    alert->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString("No"), UIAlertActionStyle::defaultStyle));
    alert->addAction(UIAlertAction::actionWithTitle(
        NSLocalizedString("Yes"), UIAlertActionStyle::defaultStyle,
        [weakSelf = weakAs<ODXItemCollectionViewController>(), item](UIAlertAction&) {
            if (auto self = weakSelf.lock()) self->Download(item);
        }));
    presentViewController(alert, true);
}

void ODXItemCollectionViewController::toggleSelection(const ODItem& item) {
    const auto chosen = std::find_if(selectedItems.begin(), selectedItems.end(),
                                     [&item](const ODItem& candidate) { return candidate.id == item.id; });
    if (chosen == selectedItems.end()) {
        selectedItems.push_back(item);
    } else {
        selectedItems.erase(chosen);
    }
    tableView->reloadData();
}

std::shared_ptr<ODXItemCollectionViewController>
ODXItemCollectionViewController::collectionViewWithItem(const ODItem& item) {
    auto browser = std::make_shared<ODXItemCollectionViewController>();
    browser->setTitle(item.name.value_or(""));
    browser->currentItem = item;
    browser->arrUpload = arrUpload;
    browser->client = client;
    browser->currentPath = currentPath;
    return browser;
}

// -- download --

void ODXItemCollectionViewController::Download(const ODItem& item) {
    ASSERT_MAIN_THREAD();
    if (!client || !item.id) return;
    const std::string name = item.name.value_or("");
    auto content = client->contentRequestForItem(*item.id);
    content.localFolder = currentPath;
    content.declaredBytes = DeclaredSize::ofOptional(item.size).bytes;
    auto progress = client->download(content, [weakSelf = weakAs<ODXItemCollectionViewController>(),
                                               progressController = progressController, folder = currentPath,
                                               name, declared = DeclaredSize::ofOptional(item.size)](
                                                  std::optional<URL> location, std::optional<ODError> error) {
        progressController->hideProgress();
        if (error) {
            if (auto self = weakSelf.lock()) self->showErrorAlert(*error);
            return;
        }
        // Runs before the kit removes the temporary file.
        const auto landed = landDownload(location->path(), folder, name, declared,
                                         {TakenName::keepLocalFile, ICloudCopy::whileICloudSyncIsOn});
        if (landed) return;
        consoleLog("Download not kept: " + landed.error().localizedDescription);
        if (auto self = weakSelf.lock()) self->showDownloadNotKept(name, landed.error());
    });
    progress->setTotalUnitCount(item.size.value_or(0));
    progressController->showProgressWithTitle(name, progress, "Downloading");
}

// -- upload --

void ODXItemCollectionViewController::UploadBtn() {
    uploadFile();
}

void ODXItemCollectionViewController::uploadFile() {
    ASSERT_MAIN_THREAD();
    const std::size_t count = arrUpload ? arrUpload->size() : 0;
    if (counter < 0 || static_cast<std::size_t>(counter) >= count) {
        if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
        return;
    }
    if (!currentItem || !currentItem->id || !client) return;
    const auto& file = (*arrUpload)[static_cast<std::size_t>(counter)];
    const std::string path = file ? file->path() : "";
    uploadContentRequest(client->contentRequestForPath(*currentItem->id, lastPathComponent(path)),
                         URL::fileURLWithPath(path));
}

void ODXItemCollectionViewController::uploadContentRequest(const ODContentRequest& contentRequest,
                                                           const URL& fileURL) {
    ASSERT_MAIN_THREAD();
    if (!client) return;
    auto progress = client->upload(
        contentRequest, fileURL,
        [weakSelf = weakAs<ODXItemCollectionViewController>(), contentRequest,
         fileURL](std::optional<ODItem> item, std::optional<ODError> error) {
            if (auto self = weakSelf.lock()) {
                self->onMainQueue(
                    [item, contentRequest, fileURL, error](ODXItemCollectionViewController& screen) {
                        screen.progressController->hideProgress();
                        screen.showUploadResponse(item, contentRequest, fileURL, error);
                    },
                    uploadStepDelay);
            }
        });
    progressController->showProgressWithTitle(fileURL.lastPathComponent(), progress, "Uploading!");
}

void ODXItemCollectionViewController::showUploadResponse(const std::optional<ODItem>&,
                                                         const ODContentRequest& contentRequest,
                                                         const URL& fileURL,
                                                         const std::optional<ODError>& error) {
    if (error) {
        onMainQueue([contentRequest, fileURL](ODXItemCollectionViewController& screen) {
            auto alert = UIAlertController::alertControllerWithTitle("Failed To Upload item", std::nullopt,
                                                                     UIAlertControllerStyle::alert);
            alert->addAction(
                UIAlertAction::actionWithTitle("Try Again", UIAlertActionStyle::defaultStyle,
                                               [weakSelf = screen.weakAs<ODXItemCollectionViewController>(),
                                                contentRequest, fileURL](UIAlertAction&) {
                                                   if (auto self = weakSelf.lock())
                                                       self->uploadContentRequest(contentRequest, fileURL);
                                               }));
            alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle));
            screen.presentViewController(alert, true);
        });
        return;
    }
    onMainQueue(
        [](ODXItemCollectionViewController& screen) {
            ++screen.counter;
            screen.uploadFile();
        },
        uploadStepDelay);
}

// -- new folder --

void ODXItemCollectionViewController::newFolderBtn() {
    ASSERT_MAIN_THREAD();
    if (!client) return;
    ODXActionController::createNewFolderWithParentId(
        folderShown().id.value_or("root"), client, sharedAs<UIViewController>(),
        [weakSelf = weakAs<ODXItemCollectionViewController>()](std::optional<ODItem> folder,
                                                               std::optional<ODError> error) {
            if (auto self = weakSelf.lock()) self->addCreatedFolder(folder, error);
        });
}

void ODXItemCollectionViewController::addCreatedFolder(const std::optional<ODItem>& folder,
                                                       const std::optional<ODError>& error) {
    if (error || !folder) {
        showErrorAlert(error.value_or(ODError{}));
        return;
    }
    onMainQueue([folder](ODXItemCollectionViewController& screen) {
        screen.items[*folder->id] = *folder;
        screen.loadThumbnails({*folder});
        screen.refresh();
    });
}

// -- alerts --

void ODXItemCollectionViewController::showErrorAlert(const ODError& error) {
    onMainQueue([error](ODXItemCollectionViewController& screen) {
        screen.presentSimpleAlert(errorTitle(error), error.localizedDescription, "OK");
    });
}

void ODXItemCollectionViewController::showDownloadNotKept(const std::string& name, const Error& error) {
    if (error.code != EEXIST)
        return showErrorAlert(ODError{ODErrorKind::transferFailed, error.localizedDescription, 0, ""});
    // A name taken locally keeps the local file; the person is told instead of seeing nothing happen.
    const std::string message = "\"" + name + "\" is already in the local folder; the local file was kept.";
    onMainQueue([message](ODXItemCollectionViewController& screen) {
        screen.presentSimpleAlert("Download", message, "OK");
    });
}

void ODXItemCollectionViewController::presentSimpleAlert(const std::string& title,
                                                         const std::optional<std::string>& message,
                                                         const std::string& button) {
    ASSERT_MAIN_THREAD();
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle(button, UIAlertActionStyle::defaultStyle));
    presentViewController(alert, true);
}

// -- folder and item actions --

void ODXItemCollectionViewController::actionsBtn() {
    if (selection) {
        showSelectionActionViewWithButton(actions);
    } else {
        showFolderActionViewWithButtonSource(actions);
    }
}

void ODXItemCollectionViewController::showFolderActionViewWithButtonSource(
    const std::shared_ptr<UIBarButtonItem>& button) {
    ASSERT_MAIN_THREAD();
    if (!client) return;
    auto sheet = UIAlertController::alertControllerWithTitle("Folder Actions!", std::nullopt,
                                                             UIAlertControllerStyle::actionSheet);
    std::weak_ptr<ODXItemCollectionViewController> weakSelf = weakAs<ODXItemCollectionViewController>();
    const ODItem folder = folderShown();
    auto withScreen = [weakSelf](std::function<void(ODXItemCollectionViewController&)> work) {
        return [weakSelf, work](UIAlertAction&) {
            if (auto self = weakSelf.lock()) work(*self);
        };
    };
    sheet->addAction(UIAlertAction::actionWithTitle("Select Stuff", UIAlertActionStyle::defaultStyle,
                                                    withScreen([](ODXItemCollectionViewController& screen) {
                                                        screen.selectedItems.clear();
                                                        screen.selection = true;
                                                    })));
    sheet->addAction(UIAlertAction::actionWithTitle(
        "Share " + folder.name.value_or(""), UIAlertActionStyle::defaultStyle,
        withScreen([folder](ODXItemCollectionViewController& screen) {
            ODXActionController::shareItem(
                folder, screen.client, screen.sharedAs<UIViewController>(),
                [weakSelf = screen.weakAs<ODXItemCollectionViewController>()](
                    std::optional<ODPermission> permission, std::optional<ODError> error) {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    std::optional<std::string> link;
                    if (permission && permission->link) link = permission->link->webUrl;
                    self->showShareLink(link, error);
                });
        })));
    sheet->addAction(UIAlertAction::actionWithTitle(
        "New Folder", UIAlertActionStyle::defaultStyle,
        withScreen([](ODXItemCollectionViewController& screen) { screen.newFolderBtn(); })));
    sheet->addAction(UIAlertAction::actionWithTitle(
        "Upload Text File", UIAlertActionStyle::defaultStyle,
        withScreen([folder](ODXItemCollectionViewController& screen) {
            ODXActionController::createLocalPlainTextFileWithParent(
                folder, screen.client, screen.sharedAs<UIViewController>(),
                [weakSelf = screen.weakAs<ODXItemCollectionViewController>()](std::optional<ODItem>,
                                                                              std::optional<ODError> error) {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    if (error) {
                        self->showErrorAlert(*error);
                        return;
                    }
                    self->onMainQueue([](ODXItemCollectionViewController& screen) { screen.refresh(); });
                });
        })));
    sheet->addAction(UIAlertAction::actionWithTitle(
        "Delete", UIAlertActionStyle::destructive,
        withScreen([folder](ODXItemCollectionViewController& screen) {
            ODXActionController::deleteItem(
                folder, screen.client, screen.sharedAs<UIViewController>(),
                [weakSelf = screen.weakAs<ODXItemCollectionViewController>()](std::optional<ODError> error) {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    if (error) {
                        self->showErrorAlert(*error);
                        return;
                    }
                    self->onMainQueue([](ODXItemCollectionViewController& screen) {
                        if (auto navigation = screen.navigationController())
                            navigation->popViewControllerAnimated(true);
                    });
                });
        })));
    sheet->addAction(UIAlertAction::actionWithTitle(
        "SignOut", UIAlertActionStyle::defaultStyle,
        withScreen([](ODXItemCollectionViewController& screen) { screen.signOutAction(); })));
    sheet->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    if (auto popover = sheet->popoverPresentationController()) popover->barButtonItem = button;
    presentViewController(sheet, true);
}

void ODXItemCollectionViewController::showSelectionActionViewWithButton(
    const std::shared_ptr<UIBarButtonItem>& button) {
    ASSERT_MAIN_THREAD();
    auto sheet = UIAlertController::alertControllerWithTitle("Item Actions!", std::nullopt,
                                                             UIAlertControllerStyle::actionSheet);
    std::weak_ptr<ODXItemCollectionViewController> weakSelf = weakAs<ODXItemCollectionViewController>();
    auto withScreen = [weakSelf](std::function<void(ODXItemCollectionViewController&)> work) {
        return [weakSelf, work](UIAlertAction&) {
            if (auto self = weakSelf.lock()) work(*self);
        };
    };
    auto refuse = [](ODXItemCollectionViewController& screen, const std::optional<std::string>& message) {
        screen.onMainQueue([message](ODXItemCollectionViewController& shown) {
            shown.presentSimpleAlert("Don't do that", message, "OK");
        });
    };
    sheet->addAction(UIAlertAction::actionWithTitle("Stop Selecting", UIAlertActionStyle::defaultStyle,
                                                    withScreen([](ODXItemCollectionViewController& screen) {
                                                        screen.selection = false;
                                                        screen.selectedItems.clear();
                                                        screen.tableView->reloadData();
                                                    })));
    sheet->addAction(UIAlertAction::actionWithTitle(
        "Move", UIAlertActionStyle::defaultStyle,
        withScreen([refuse](ODXItemCollectionViewController& screen) {
            if (screen.selectedItems.size() != 1 || !screen.client)
                return refuse(screen, "You can't move multiple items");
            ODXActionController::moveItem(screen.selectedItems.front(), screen.client,
                                          screen.sharedAs<UIViewController>(),
                                          [weakSelf = screen.weakAs<ODXItemCollectionViewController>()](
                                              std::optional<ODItem> item, std::optional<ODError> error) {
                                              if (auto self = weakSelf.lock())
                                                  self->showMovedOrCopiedItem(item, error);
                                          });
        })));
    sheet->addAction(UIAlertAction::actionWithTitle(
        "Copy", UIAlertActionStyle::defaultStyle,
        withScreen([refuse](ODXItemCollectionViewController& screen) {
            if (screen.selectedItems.size() != 1 || !screen.client)
                return refuse(screen, "You can't copy multiple items");
            ODXActionController::copyItem(
                screen.selectedItems.front(), screen.client, screen.sharedAs<UIViewController>(),
                [weakSelf = screen.weakAs<ODXItemCollectionViewController>()](
                    std::optional<ODItem> item, std::optional<std::string>, std::optional<ODError> error) {
                    auto self = weakSelf.lock();
                    // While the service still copies, nothing is shown.
                    if (self && (item || error)) self->showMovedOrCopiedItem(item, error);
                });
        })));
    sheet->addAction(UIAlertAction::actionWithTitle(
        "Rename", UIAlertActionStyle::defaultStyle,
        withScreen([refuse](ODXItemCollectionViewController& screen) {
            if (screen.selectedItems.size() != 1 || !screen.client) return refuse(screen, std::nullopt);
            const ODItem chosen = screen.selectedItems.front();
            ODXActionController::renameItem(
                chosen, screen.client, screen.sharedAs<UIViewController>(),
                [weakSelf = screen.weakAs<ODXItemCollectionViewController>(),
                 oldName = chosen.name.value_or("")](std::optional<ODItem> item,
                                                     std::optional<ODError> error) {
                    if (auto self = weakSelf.lock())
                        self->showRenamedItem(oldName, item ? item->name.value_or("") : "", error);
                });
        })));
    if (auto popover = sheet->popoverPresentationController()) popover->barButtonItem = button;
    presentViewController(sheet, true);
}

void ODXItemCollectionViewController::showShareLink(const std::optional<std::string>& link,
                                                    const std::optional<ODError>& error) {
    if (error) return showErrorAlert(*error);
    onMainQueue([link](ODXItemCollectionViewController& screen) {
        screen.presentSimpleAlert(" " + screen.folderShown().name.value_or("") + " sharing link",
                                  link.value_or(""), "Ok");
    });
}

void ODXItemCollectionViewController::showMovedOrCopiedItem(const std::optional<ODItem>& item,
                                                            const std::optional<ODError>& error) {
    if (error || !item) return showErrorAlert(error.value_or(ODError{}));
    onMainQueue([item = *item](ODXItemCollectionViewController& screen) {
        const auto parentPath = [](const ODItem& entry) {
            return entry.parentReference ? entry.parentReference->path.value_or("") : std::string();
        };
        if (const auto listed = screen.items.find(*item.id);
            listed != screen.items.end() && parentPath(listed->second) != parentPath(item)) {
            screen.items.erase(listed);
            std::erase(screen.itemsLookup, *item.id);
            screen.tableView->reloadData();
        }
        screen.presentSimpleAlert(item.name.value_or("") + " now at " + parentPath(item), "Nice!", "OK");
    });
}

void ODXItemCollectionViewController::showRenamedItem(const std::string& oldName, const std::string& newName,
                                                      const std::optional<ODError>& error) {
    if (error) return showErrorAlert(*error);
    onMainQueue([oldName, newName](ODXItemCollectionViewController& screen) {
        screen.presentSimpleAlert(oldName + " renamed to " + newName, std::nullopt, "OK");
    });
}
