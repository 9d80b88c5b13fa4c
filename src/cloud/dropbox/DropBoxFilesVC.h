#pragma once

#include "platform/foundation/NSProgress.h"
#include "platform/kits/dropbox/DBMetadata.h"
#include "platform/kits/dropbox/DBRequestError.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIMenu.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "shared/TransferProgressAlert.h"
#include "shared/UploadList.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppServices;

// The Dropbox browser: one Dropbox folder (strCurrentDirectory, "" for the root) for the screen's whole
// life, through the Dropbox kit's authorized client. Operation type 1 uploads arrFilesToUpload into the
// folder shown, one recording after another, each from its file; 0 downloads tapped files into the local
// folder currentpath. A tapped folder opens a new screen of this kind with the same hand-over. Nib
// "DropBoxFilesVC" (DropBoxFilesNib.h).
//
// A download never replaces a local file: it lands under a hidden name and is renamed to the first free
// name ("take 1.mp3"); a name that could reach outside currentpath is refused. A refused access token ends
// the sign-in: the kit's clients are unlinked and the authorization starts again.
//
// Threads: main thread only; the kit delivers on the main queue.
class DropBoxFilesVC : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
  public:
    DropBoxFilesVC() : UIViewController("DropBoxFilesVC") {}

    // -- hand-over (set before the view loads) --
    void setDropboxViewControllerFileOperationType(int type) { operationType_ = type; }
    int DropboxViewControllerFileOperationType() const { return operationType_; }
    UploadList arrFilesToUpload;
    // Upload: the Dropbox folder that receives uploads (none at the root). Download: the local folder.
    std::optional<std::string> currentpath;
    // The Dropbox path listed: "" for the root, else the folder's lower-case path.
    std::optional<std::string> strCurrentDirectory;

    // -- state --
    std::vector<DBMetadata> arrFolders;
    std::vector<DBMetadata> arrFiles;
    std::int32_t counter = 0;
    std::string downloadPath;
    std::shared_ptr<UIAlertController> alertDownloadController;
    // The application's services, taken when the view loads unless some were given.
    std::shared_ptr<AppServices> appDelegate;
    // The transfer popup (progressAlert, progressView, progressLabel).
    TransferProgressAlert transferProgress;

    // -- outlets, wired by the nib --
    std::shared_ptr<UITableView> tblView;
    std::shared_ptr<UIView> toolBar;
    std::shared_ptr<UIButton> btnUpload;
    std::shared_ptr<UIButton> btnLogout;
    std::shared_ptr<UIButton> btnAddFolder;

    // -- nib actions --
    void btnUploadClicked();
    void btnLogOutCLicked();
    void addFolderToCurrentPath();

    void getTheDropBoxFiles();
    // The row menu of a file row: "Options" with View, Download, Rename, Delete.
    std::shared_ptr<UIMenu> itemActionMenu(const IndexPath& indexPath);
    void createFolderWithName(const std::string& name);
    void uploadFile();
    void downloadFile(const DBMetadata& entry);
    void renameFile(const DBMetadata& entry, const std::string& newName);
    void deleteFile(const DBMetadata& entry);
    void showUploadProgressPopupWithTitle(const std::string& title, const std::string& fileName);
    // The application's progress display titled "Download Progress" over downloadPath's last component
    // (the folder given is not read); no flow uses it.
    void DownoloadingTheDropBoxFile(const std::string& localFolderPath);

    // -- view controller --
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // -- table --
    int numberOfSectionsInTableView(UITableView& tableView) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::optional<std::string> titleForHeaderInSection(UITableView& tableView, int section) override;
    CGFloat heightForHeaderInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;

    // "12.5 MB", "1024.0 KB"; "" without a size.
    static std::string sizeText(const std::optional<std::uint64_t>& bytes);

  private:
    bool isUploadMode() const { return !arrFilesToUpload.empty(); }
    void showAlert(const std::string& title, const std::string& message);
    // What a failed listing shows, or, for a refused sign-in, the authorization started again.
    void showListingError(const DBRequestError& error);
    // Follows the running transfer's progress into the popup's bar and label; reports without a known
    // total are ignored.
    void observeTransferProgress();
    void finishDownload(const std::optional<std::string>& writtenPath);
    // Told once the run's popup is down: the first upload that failed, and how many more did.
    void tellUploadFailures();

    int operationType_ = 0;
    // Each listing's number; an older listing's answer is dropped.
    int listingGeneration_ = 0;
    std::shared_ptr<NSProgress> runningTransfer_;
    NSProgress::ObservationToken runningTransferObservation_;
    // The upload run's failures: (name, reason), in the order they ended.
    std::vector<std::pair<std::string, std::string>> failedUploads_;
};
