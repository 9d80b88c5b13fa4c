#pragma once

#include "platform/kits/drive/DriveFile.h"
#include "platform/kits/drive/DriveService.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIMenu.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"
#include "shared/TransferProgressAlert.h"
#include "shared/UploadList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIActivityIndicatorView;
struct GIDGoogleUser;

// The Google Drive browser: one screen over one Drive folder (nib "GoogleDriveListingViewController").
// It signs the user in through the Google sign-in kit, lists the folder's sub-folders (section 0) and files
// (section 1), opens a sub-folder as a new screen of its own kind, uploads the recordings handed to it into
// the folder shown (a file of the same name there gets the new content), downloads a file into
// downloadPath, and creates folders, renames, deletes and views files.
//
// Main thread only. The Drive service calls back on the main queue; the sign-in kit too.
class GoogleDriveListingViewController : public UIViewController,
                                         public UITableViewDataSource,
                                         public UITableViewDelegate {
  public:
    GoogleDriveListingViewController();

    // -- outlets (the nib connects them) --
    std::weak_ptr<UITableView> tableView;
    std::weak_ptr<UIBarButtonItem> uploadButton;
    std::weak_ptr<UIBarButtonItem> addButton;
    std::weak_ptr<UIBarButtonItem> authButton;
    std::weak_ptr<UIBarButtonItem> refreshButton;
    // Nothing else holds a constraint here, so the outlet keeps it.
    std::shared_ptr<NSLayoutConstraint> bottomToolbarConstraint;
    // The transfer popup (progressAlert, progressView, progressLabel), kept until the next one replaces it.
    TransferProgressAlert transferProgress;

    // -- hand-over --
    std::optional<std::string> folderId; // none is the root
    std::optional<std::string> titleNav;
    std::optional<std::string> downloadPath;
    UploadList arrFilesToUpload;
    bool isUploadFiles = false;

    // -- the listing --
    std::vector<DriveFile> driveFiles;
    std::vector<DriveFile> arrFolders;
    std::vector<DriveFile> arrFiles;
    std::shared_ptr<DriveService> driveService;
    bool isAuthorized = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // -- nib actions --
    void authButtonClicked();
    void uploadFiles();
    void showCreateFolderAlert();
    void refreshButtonClicked();

    void setupTableView();
    void checkSignIn();
    // The interactive sign-in with the Drive scopes, presented from this screen.
    void startSignIn();
    void confirmSignOut();
    void signOut();
    void loadFiles();
    void uploadSelectedFiles();
    // A file of the run counts as finished, with the error that ended it (none: uploaded).
    using UploadFinished = std::function<void(const std::string& name, const Error* error)>;
    // Given the folder's answer about a namesake: replaces the first namesake's content, or creates the
    // file in the folder; a failed answer uploads nothing. Either way finishUpload hears of the file.
    void uploadOrReplaceFile(const std::string& path, const std::string& name, std::uint64_t size,
                             const DriveQueryResult& result, const std::optional<Error>& error,
                             const UploadFinished& finishUpload);
    void downloadFile(const DriveFile& file);
    void promptForFolderName();
    void createFolder(const std::string& name);

    // -- item actions --
    std::shared_ptr<UIMenu> makeOptionsMenu(const IndexPath& indexPath);
    void viewFile(const DriveFile& file);
    void promptForRename(const DriveFile& file);
    void renameFile(const DriveFile& file, const std::string& newName);
    void confirmDelete(const DriveFile& file);
    void deleteFile(const DriveFile& file);
    void openItem(const IndexPath& indexPath);

    // -- table --
    int numberOfSectionsInTableView(UITableView&) override { return 2; }
    int numberOfRowsInSection(UITableView&, int section) override;
    std::optional<std::string> titleForHeaderInSection(UITableView&, int section) override;
    CGFloat heightForHeaderInSection(UITableView&, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) override;

    // The texts of a file row's subtitle: size (1,048,576 bytes is "1.0 MB", 1,048,575 "1024.0 KB") and
    // creation time ("dd MMM yyyy HH:mm"), joined by " • ".
    static std::string sizeText(const std::optional<std::int64_t>& size);
    static std::string fileSubtitle(const DriveFile& file);
    // The two Drive scopes asked for besides the sign-in's own.
    static const std::vector<std::string>& driveScopes();

  private:
    std::shared_ptr<GoogleDriveListingViewController> self();
    void runSignedInSteps(const std::shared_ptr<GIDGoogleUser>& user);
    void removeIndicator();

    std::shared_ptr<UIActivityIndicatorView> indicator_;
};
