#pragma once

#include "cloud/onedrive/ODXProgressViewController.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/URL.h"
#include "platform/kits/onedrive/ODClient.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "shared/AppServices.h"
#include "shared/UploadList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The OneDrive browser: one OneDrive folder (the root when currentItem is none) for the screen's whole
// life. It signs in when it has no client, lists the folder page by page, pushes a new browser for a
// tapped folder, downloads a tapped file into currentPath, uploads arrUpload one file after another into
// the folder shown (below the root only) and pops itself after the last, creates folders, signs out, and
// offers the folder and item actions (ODXActionController) from its actions bar item. Nib
// "ODXItemCollectionViewController" (ODXItemCollectionNib.h).
//
// The screen's state is its own: items and itemsLookup are the only record of what it lists. Kit
// completions arrive on the kit's queue; the screen moves every change of its state and of the interface
// to the main queue, and every member but hideProgress-like completions runs on the main thread.
class ODXItemCollectionViewController : public UIViewController,
                                        public UITableViewDataSource,
                                        public UITableViewDelegate {
  public:
    ODXItemCollectionViewController() : UIViewController("ODXItemCollectionViewController") {}

    // -- hand-over (set before the view loads) --
    std::shared_ptr<ODClient> client;
    std::optional<ODItem> currentItem;
    std::string currentPath;
    // The same list is handed to every sub-folder screen; none or empty when nothing is to be uploaded.
    std::shared_ptr<UploadList> arrUpload;

    // -- state --
    std::map<std::string, ODItem> items;
    std::vector<std::string> itemsLookup;
    std::int32_t counter = 0;
    std::shared_ptr<UIRefreshControl> refreshControl;
    std::shared_ptr<ODXProgressViewController> progressController;
    std::shared_ptr<UIBarButtonItem> signIn;
    std::shared_ptr<UIBarButtonItem> actions;
    bool selection = false;
    std::vector<ODItem> selectedItems;

    // -- outlets, wired by the nib --
    std::shared_ptr<UIButton> upload;
    std::shared_ptr<UIButton> logout;
    std::shared_ptr<UIButton> newFolder;
    std::shared_ptr<UIButton> close;
    std::shared_ptr<UIView> toolbar;
    std::shared_ptr<UITableView> tableView;

    // -- nib actions --
    void UploadBtn();
    void newFolderBtn();
    void logoutBtn();
    void CloseBtn();
    // The actions bar item: the item-actions sheet while the selection is on, else the folder-actions sheet.
    void actionsBtn();

    void signInAction();
    void signOutAction();
    void refresh();
    void loadChildren();
    void loadChildrenWithRequest(const ODChildrenRequest& request);
    void onLoadedChildren(const std::vector<ODItem>& children);
    // The rows show icons by kind and nothing shows a thumbnail, so no thumbnail is fetched.
    void loadThumbnails(const std::vector<ODItem>& children);
    const ODItem& itemForIndex(const IndexPath& indexPath) const;
    std::shared_ptr<ODXItemCollectionViewController> collectionViewWithItem(const ODItem& item);

    void Download(const ODItem& item);
    void uploadFile();
    void uploadContentRequest(const ODContentRequest& contentRequest, const URL& fileURL);
    void showUploadResponse(const std::optional<ODItem>& item, const ODContentRequest& contentRequest,
                            const URL& fileURL, const std::optional<ODError>& error);
    // The error alert of every OneDrive screen and action, titled by the error's kind; on the main queue.
    void showErrorAlert(const ODError& error);
    // A download that could not be kept locally: a taken name says the local file was kept; any other
    // failure is an error alert.
    void showDownloadNotKept(const std::string& name, const Error& error);

    // -- folder and item actions --
    void showFolderActionViewWithButtonSource(const std::shared_ptr<UIBarButtonItem>& button);
    void showSelectionActionViewWithButton(const std::shared_ptr<UIBarButtonItem>& button);
    void showShareLink(const std::optional<std::string>& link, const std::optional<ODError>& error);
    void showMovedOrCopiedItem(const std::optional<ODItem>& item, const std::optional<ODError>& error);
    void showRenamedItem(const std::string& oldName, const std::string& newName,
                         const std::optional<ODError>& error);

    // Taken when the view loads; its progress display shows the screen's work.
    std::shared_ptr<AppServices> appDelegate;

    // -- view controller --
    void viewDidLoad() override;

    // -- table --
    int numberOfSectionsInTableView(UITableView& tableView) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;

  private:
    // Empties the screen and offers "Sign in" again.
    void showSignedOut();
    // Runs work with this screen on the main queue, unless the screen is gone by then.
    void onMainQueue(std::function<void(ODXItemCollectionViewController&)> work, double delaySeconds = 0);
    // The folder shown as an item: currentItem, or the root.
    ODItem folderShown() const;
    // A folder the new-folder prompt made: kept, and the folder listed again.
    void addCreatedFolder(const std::optional<ODItem>& folder, const std::optional<ODError>& error);
    void presentSimpleAlert(const std::string& title, const std::optional<std::string>& message,
                            const std::string& button);
    void toggleSelection(const ODItem& item);
};
