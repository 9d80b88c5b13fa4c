#pragma once

#include "cloud/box/LogOutDelegarte.h"
#include "platform/kits/box/BOXContentClient.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "shared/AppServices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The older Box folder screen: one folder of a Box account through the Box client kit. Lists the folder
// (folders and files), pushes a screen of its own kind for a sub-folder, downloads a tapped file into
// strCurrentpath after a question (copied into iCloud while "iCloudSync" is on), creates folders, deletes
// an entry after a question, and in upload mode (arrFilesToUpload not empty) sends the files one after
// another into the folder shown, then closes the presented stack. Progress shows through the application
// delegate's progress display.
//
// Opening it: initWithClient(client, folderID) ("0" is the root), set strCurrentpath and, for an upload,
// arrFilesToUpload and isFirst (the first screen of the stack shows Cancel), then present it inside its own
// navigation controller (or push it onto one). Main thread only.
class BOXSampleFolderViewController : public UIViewController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public UIAlertViewDelegate {
  public:
    BOXSampleFolderViewController() : UIViewController("BOXSampleFolderViewController") {}
    static std::shared_ptr<BOXSampleFolderViewController>
    initWithClient(std::shared_ptr<BOXContentClient> client, std::string folderID);

    // -- hand-over --
    std::shared_ptr<BOXContentClient> client;
    std::string folderID;
    std::string strCurrentpath;
    // Full local paths; each sub-folder screen gets its own copy.
    std::vector<std::string> arrFilesToUpload;
    bool isFirst = false;
    std::weak_ptr<LogOutDelegarte> logOutDelegate;

    // -- what the screen shows --
    std::optional<BOXItem> folder;
    std::vector<BOXItem> items;
    // The listing last started; cancelled when the screen is about to disappear.
    std::shared_ptr<BOXRequest> request;
    std::int32_t counter = 0;
    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<UIRefreshControl> refreshControl;
    std::shared_ptr<UIBarButtonItem> uploadItem;

    // -- actions --
    void uploadAction();
    void addFolderToCurrentPath();
    void logoutCurrentUser();
    void dismissView();
    void retrieveItems();
    void importAction() {}
    // Appends the item (index none) or replaces the entry at the index.
    void updateDataSourceWithNewFile(const BOXItem& item, std::optional<std::size_t> index);

    // "%0.1f MB" from 1 MB on, else "%0.1f KB".
    static std::string sizeText(std::int64_t bytes);

    // -- view life --
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // -- table --
    int numberOfRowsInSection(UITableView&, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&, const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(UITableView&, const IndexPath&) override { return true; }
    void commitEditingStyle(UITableView&, UITableViewCellEditingStyle style,
                            const IndexPath& indexPath) override;
    CGFloat heightForRowAtIndexPath(UITableView&, const IndexPath&) override { return 50; }
    void didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) override;

    // -- alert views --
    void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;

  private:
    // Shows why the folder could not be listed (once per listing); a sign-in that has ended logs the account
    // out.
    void showListingError(const BOXError& error, unsigned listing);
    void downloadEntry(const BOXItem& entry);
    void deleteEntry(const BOXItem& entry);
    void createFolderNamed(const std::string& name);

    std::shared_ptr<AppServices> appDelegate_;
    std::shared_ptr<UIAlertView> alertDownload_;
    std::shared_ptr<UIAlertView> alertDelete_;
    std::shared_ptr<UIAlertView> alertAddFolder_;
    std::shared_ptr<UITextField> alertTextFieldAddFolder_;
    // The entries the open questions are about (a listing may replace items meanwhile).
    std::optional<BOXItem> entryToDownload_;
    std::optional<BOXItem> entryToDelete_;
    bool listingErrorShown_ = false;
    // Counts listings, so an error of one a newer listing replaced is not shown.
    unsigned listing_ = 0;
};
