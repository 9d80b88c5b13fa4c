#pragma once

#include "cloud/sugarsync/SugarSyncClient.h"
#include "cloud/sugarsync/SugarSyncCollection.h"
#include "cloud/sugarsync/SugarSyncCollectionFile.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAlertViewDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "shared/AppServices.h"
#include "shared/UploadList.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the two SugarSync browsers share: one remote folder for the screen's whole life, folders in
// section 0 and files in section 1, and a toolbar of Upload, new folder, Logout and Stop. In upload mode
// (a non-empty arrFilesToUpload) Upload sends the files one after another into the folder shown, file
// rows take no touches and folder rows still open sub-folders; in download mode a tapped file is fetched
// into currentPath under a free name. The root browser (SugarsyncListVC) shows the user's magic briefcase,
// a sub-folder browser (SugarsyncFilesVC) one collection.
//
// Main thread only: every action, every client completion and every use of the progress display. The
// client is the application's shared one.
class SugarsyncBrowserVC : public UIViewController,
                           public UITableViewDataSource,
                           public UITableViewDelegate,
                           public UIAlertViewDelegate {
  public:
    // -- hand-over (set before the view loads) --
    std::shared_ptr<UploadList> arrFilesToUpload;
    std::string currentPath;

    // -- state --
    std::vector<std::shared_ptr<SugarSyncCollection>> arrFolder;
    std::vector<std::shared_ptr<SugarSyncCollectionFile>> arrFiles;
    std::shared_ptr<SugarSyncCollectionFile> fileAttributel;
    std::int64_t counter = 0;
    std::shared_ptr<UIAlertView> alertAddFolder;
    std::shared_ptr<UITextField> alertTextFieldAddFolder;
    std::shared_ptr<UIAlertController> alertDownloadController;
    std::shared_ptr<AppServices> appDelegate;
    std::shared_ptr<UITableView> tblView;
    std::shared_ptr<UIButton> uploadButton;

    virtual void getAllFiles() = 0;
    void uploadFileHere();
    void addFolderToCurrentPath();
    void Download();
    void logoutCurrentUser();
    void cancel();

    void loadView() override;
    void viewWillAppear(bool animated) override;

    int numberOfSectionsInTableView(UITableView&) override { return 2; }
    int numberOfRowsInSection(UITableView& table, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const IndexPath& indexPath) override;
    // No section headers.
    CGFloat heightForHeaderInSection(UITableView&, int) override { return 0; }
    void didSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) override;

    void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;

    // "Modified: <medium date>" from the service's text with its fraction and zone dropped, read in the
    // device's time zone; "" for a text of ten characters or fewer, or one that does not read.
    std::string dateText(const std::optional<std::string>& lastModified) const;
    // "%0.1f MB" from 1,048,576 bytes on, else "%0.1f KB".
    static std::string sizeText(std::int64_t bytes);

  protected:
    explicit SugarsyncBrowserVC(std::string nibName) : UIViewController(std::move(nibName)) {}

    // The folder new folders and uploads go into; none until known.
    virtual std::optional<URL> folderReceivingUploads() const = 0;
    // Title, bars and the first listing, in the screen's own order.
    void setUpBars(bool withSubFolderCancel);
    // Sorts the listing into arrFolder and arrFiles by the kind the client returned.
    void showEntries(const std::vector<SugarSyncFolderEntry>& entries);
    // A listing that failed is told on the console, so it never passes for an empty folder.
    static void tellListingFailure(const std::optional<SugarSyncError>& error);
    std::shared_ptr<SugarSyncClient> client() const;
    bool isUploadMode() const { return arrFilesToUpload && !arrFilesToUpload->empty(); }

  private:
    void openFolder(const std::shared_ptr<SugarSyncCollection>& folder);
    void askToDownload(const std::shared_ptr<SugarSyncCollectionFile>& file);
    static void keepDownload(const std::shared_ptr<SugarSyncCollectionFile>& file,
                             const std::string& temporaryPath, const std::string& folder);
    void sendNextFile();
    void uploadStepEnded(const std::string& name, bool arrived);

    bool uploading_ = false;
    // The download or upload running now, which leaving the screen cancels.
    std::shared_ptr<SugarSyncTransfer> transfer_;
    bool leaving_ = false;
    // The names of the files of this run that did not arrive.
    std::vector<std::string> failedUploads_;
};
