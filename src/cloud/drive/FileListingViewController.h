#pragma once

#include "platform/foundation/Result.h"
#include "platform/kits/drive/DriveFile.h"
#include "platform/kits/drive/DriveService.h"
#include "platform/kits/google/GIDAuthorizer.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAlertViewDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppServices;

// The older Google Drive browser (nib "FileListingViewController"): one Drive folder, sub-folders in
// section 0 and files in section 1. A sub-folder opens as a new screen of this kind on the same stack. In
// download mode a tapped file is asked for, written into downloadPath under a free name, copied to iCloud
// when the user wants it, and the browser closes. In upload mode (arrFilesToUpload not empty) Upload sends
// the files one after another into the folder shown and file rows take no touches.
//
// It lists nothing until a sign-in hands it an authorizer (finishedWithAuth); the authorizer lives on the
// one shared Drive service, so signing in or out counts for every screen at once. Main thread only: the
// service calls back on the main queue.
class FileListingViewController : public UIViewController,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public UIAlertViewDelegate {
  public:
    static constexpr const char* listingFields =
        "kind,nextPageToken,files(mimeType,id,kind,name,webViewLink,"
        "thumbnailLink,trashed,modifiedTime,properties,size,createdTime)";

    FileListingViewController() : UIViewController("FileListingViewController") {}

    // -- hand-over (set before the view loads) --
    std::string downloadPath;
    // Full local paths; at least one is upload mode.
    std::vector<std::string> arrFilesToUpload;
    // None on the root screen, which lists "root".
    std::optional<std::string> folderId;
    std::optional<std::string> titleNav;

    // -- the last listing, in the service's order --
    std::vector<DriveFile> driveFiles;
    std::vector<DriveFile> arrFolder;
    std::vector<DriveFile> arrFiles;
    // Index in arrFilesToUpload of the next file to send.
    std::int32_t counter = 0;

    // -- outlets (the nib connects them) --
    std::shared_ptr<UITableView> tblView;
    // Nothing else holds the constraint, so the outlet keeps it.
    std::shared_ptr<NSLayoutConstraint> botomToolbar;
    std::weak_ptr<UIBarButtonItem> btnSelectDir;
    std::weak_ptr<UIBarButtonItem> btnLogout;
    std::weak_ptr<UIBarButtonItem> addButton;
    std::weak_ptr<UIBarButtonItem> refreshButton;
    std::weak_ptr<UIBarButtonItem> authButton;

    std::shared_ptr<AppServices> appDelegate;
    std::shared_ptr<UIAlertView> alertDownload;
    std::shared_ptr<UIAlertView> alertAddFolder;
    std::shared_ptr<UITextField> alertTextFieldAddFolder;
    std::shared_ptr<CloudFolder> cell;
    std::shared_ptr<CloudFile> cell1;

    // The one Drive service of the process, made on first use: it fetches every page of a listing and
    // sends a request the service refused for the moment again.
    static std::shared_ptr<DriveService> driveService();

    // -- sign-in hand-over --
    // A sign-in ended: its screen (if any) is dismissed; without an error the authorizer is taken.
    void finishedWithAuth(const std::shared_ptr<UIViewController>& signInScreen,
                          const std::shared_ptr<GIDAuthorizer>& authorizer,
                          const std::optional<Error>& error);
    void isAuthorizedWithAuthentication(const std::shared_ptr<GIDAuthorizer>& authorizer);

    // -- bar button actions --
    void uploadFile();
    void AddNewFolder();
    // Signs out.
    void authButtonClicked();
    void dismissView();
    void loadDriveFiles();
    void toggleActionButtons(bool enabled);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    int numberOfSectionsInTableView(UITableView&) override { return 2; }
    int numberOfRowsInSection(UITableView&, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const IndexPath& indexPath) override;
    CGFloat heightForHeaderInSection(UITableView&, int) override { return 0; }
    void didSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) override;

    void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;

    // "<date>  <size>" of a file row: the application's date text of the modification time and
    // CloudUtility::fileSize of the size.
    std::string fileSubtitle(const DriveFile& file) const;

  private:
    bool isUploadMode() const { return !arrFilesToUpload.empty(); }
    void createFolder(const std::string& name);
    void downloadFile(const DriveFile& file);
    void keepDownload(const DriveFile& file, const std::string& temporaryPath);
    void uploadEnded(bool arrived);

    // The entry the download question asks about: a listing arriving while it is up replaces arrFiles.
    std::optional<DriveFile> fileToDownload_;
    // Whether every file of this upload run went up.
    bool allUploaded_ = true;
};
