#pragma once

#include "cloud/box/BoxEntry.h"
#include "cloud/box/BoxManager.h"
#include "platform/net/URLSessionDownloadTask.h"
#include "platform/system/UIDocumentInteractionControllerDelegate.h"
#include "platform/system/UIDocumentPickerDelegate.h"
#include "platform/uikit/UIMenu.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"
#include "shared/TransferProgressAlert.h"
#include "shared/UploadList.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The Box browser: one Box folder as a table of sub-folders (section 0) and files (section 1). It signs the
// user in and out, opens sub-folders as new screens of its own kind with the same hand-over, and acts on
// items: view (in-app browser), download into Documents, rename, delete, new folder, and uploads of the
// recordings handed in (upload mode) or of an item picked in the document picker.
//
// Storyboard "BoxNetSB", identifier "BoxNetViewController" (registerBoxNetScene). The home screen sets the
// title, isUploadFiles and arrUploadFiles; folderId starts at the root, "0". Signed in means an access
// token is stored (BoxAuthManager::storedAccessToken).
//
// Threads: everything here runs on the main thread; answers of the client, the token renewal and the
// sign-in hop to the main queue before they touch the screen, through a weak reference (a screen that has
// gone changes nothing, but the shared HUD is still hidden).
class BoxNetViewController : public UIViewController,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             public UIDocumentPickerDelegate,
                             public UIDocumentInteractionControllerDelegate {
  public:
    // Whether a file may be downloaded, and why not.
    struct DownloadPermission {
        bool allowed = false;
        std::string message;
    };

    static constexpr CGFloat headerHeight = 35;

    BoxNetViewController();

    // Set by the scene.
    std::weak_ptr<UITableView> tableView;
    // The popup of the last upload or download (progressAlert, progressView, progressLabel).
    TransferProgressAlert transferProgress;
    const std::shared_ptr<BoxManager> boxManager;
    std::vector<BoxEntry> arrFiles;
    std::vector<BoxEntry> arrFolders;
    std::string folderId = "0";
    UploadList arrUploadFiles;
    bool isUploadFiles = false;

    void viewDidLoad() override;

    // -- the screen --
    virtual void setupNavigationBar();
    virtual void setupTableView();
    virtual void createFolder();
    virtual void fetchFolderItems();
    virtual void uploadSelectedFiles();
    virtual void login();
    virtual void confirmLogout();
    void createFolderTapped() { createFolder(); }
    void uploadButtonTapped();
    void loginClick() { login(); }
    void logoutClick() { confirmLogout(); }
    void updateEmptyState();
    void showProgressAlert(const std::string& title, const std::string& message);
    void updateProgress(double fraction);

    // -- item actions --
    std::shared_ptr<UIMenu> optionsMenu(const BoxEntry& file);
    void viewFile(const BoxEntry& file);
    void downloadFile(const BoxEntry& file);
    void renameFile(const BoxEntry& file);
    void confirmDeleteFile(const BoxEntry& file);
    void deleteFile(const BoxEntry& file);
    static DownloadPermission canDownloadFile(const std::string& name);
    void startDownload(const std::string& accessToken, const BoxEntry& file);

    // -- uploads --
    void startUploads(const std::optional<std::string>& accessToken);
    void openDocumentPicker();
    void uploadPickedItem(const std::vector<URL>& urls);

    // The subtitle of a file row: "" without a size, else KB below one MB and MB from there.
    static std::string sizeText(std::optional<float> size);

    // -- table --
    int numberOfSectionsInTableView(UITableView&) override { return 2; }
    int numberOfRowsInSection(UITableView&, int section) override;
    std::optional<std::string> titleForHeaderInSection(UITableView&, int section) override;
    CGFloat heightForHeaderInSection(UITableView&, int) override { return headerHeight; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(UITableView&, const IndexPath&) override { return true; }
    std::shared_ptr<UISwipeActionsConfiguration>
    trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView&, const IndexPath& indexPath) override;
    void scrollViewDidScroll(UIScrollView& scrollView) override;
    // A preview is shown from this screen.
    std::shared_ptr<UIViewController>
    documentInteractionControllerViewControllerForPreview(UIDocumentInteractionController&) override {
        return shared_from_this();
    }

    // -- document picker --
    void documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController&,
                                              const std::vector<URL>& urls) override;
    void documentPickerWasCancelled(UIDocumentPickerViewController&) override {}

  private:
    // The download running now, which the popup's Cancel ends.
    std::shared_ptr<URLSessionDownloadTask> downloadTask_;

    using TokenAction = std::function<void(BoxNetViewController& screen, const std::string& accessToken)>;
    // The stored access token, else a renewed one (on the main queue); without either the action ends.
    void withToken(TokenAction action);
    void listFolderItems(const std::string& accessToken);
    void showListing(const std::vector<BoxEntry>& entries);
    std::shared_ptr<UITableViewCell> folderCell(const BoxEntry& folder);
    std::shared_ptr<UITableViewCell> fileCell(const BoxEntry& file, int row);
    void rename(const BoxEntry& file, const std::string& typed);
    void swipeDelete(const BoxEntry& entry, bool isFolder);
    void signedOut();
    void presentOKAlert(const std::optional<std::string>& title, const std::string& message);
    void closeUploadWithoutToken();
    std::weak_ptr<BoxNetViewController> weakSelf() { return weakAs<BoxNetViewController>(); }
};
