#pragma once

#include "platform/kits/webdav/WebDAVEntry.h"
#include "platform/kits/webdav/WebDAVRequestDelegate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAlertViewDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "shared/AppServices.h"
#include "shared/LandDownload.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class WebDAVClient;

// The WebDAV browser: one folder of the stored account's server (WebDavAccount) for the screen's whole
// life, shown as the root of a presented navigation controller (nib "WebDavListController",
// WebDavNibs.h). It lists the folder's sub-folders (section 0) and files (section 1), pushes a new
// browser for a tapped folder, fetches a tapped file into downloadPath after asking, sends arrUpload one
// file after another into the folder shown and then closes, creates folders and forgets the account.
// Main thread only; the client reports there too.
class WebDavListController : public UIViewController,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             public UIAlertViewDelegate,
                             public WebDAVRequestDelegate {
  public:
    WebDavListController() : UIViewController("WebDavListController") {}

    // -- hand-over (set before the view loads) --
    // The server path of the folder shown; "" for the root ("/", titled "WebDav Server").
    WebDAVPath currentPath;
    // The local folder downloads go into.
    std::string downloadPath;
    // Local paths of the recordings to send; non-empty means upload mode.
    std::vector<std::string> arrUpload;

    // -- state --
    std::vector<WebDAVEntry> arrFolder;
    std::vector<WebDAVEntry> arrFiles;
    // The next element of arrUpload to send.
    std::int64_t count = 0;
    std::shared_ptr<UIAlertView> alertAddFolder;
    std::shared_ptr<UITextField> txtFolderName;
    std::shared_ptr<UIAlertView> alertDownload;

    // -- outlets, wired by the nib --
    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<UIButton> uploadButton;
    std::shared_ptr<UIButton> addFolderButton;
    std::shared_ptr<UIButton> logoutButton;
    std::shared_ptr<UIButton> stopButton;

    void sendLoadRequest();
    void setupClient();
    void setContentArray(const std::vector<WebDAVEntry>& entries);
    // Sends the next file of arrUpload, or closes the browser after the last.
    void UploadFile();
    void btnAddNewFolderClicked();
    void logOutCurrentUser();
    // Stop: closes the browser.
    void closeBrowser();
    const std::shared_ptr<WebDAVClient>& client() const { return client_; }

    // Taken when the view loads; its progress display shows the screen's work.
    std::shared_ptr<AppServices> appDelegate;

    // -- view controller --
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // -- table --
    int numberOfSectionsInTableView(UITableView& tableView) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;

    // -- alerts --
    void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;

    // -- WebDAV requests --
    void requestDidSucceedWithResult(const WebDAVRequest& request, const WebDAVResult& result) override;
    void requestDidFailWithError(const WebDAVRequest& request, const Error& error) override;

  private:
    void showHud();
    void hideHud();
    // currentPath (or "/") with a name as one more segment.
    WebDAVPath pathInFolderShown(const std::string& name) const;
    void answerAddFolder(int buttonIndex);
    void startDownload(const WebDAVEntry& entry);
    // Moves a finished download into downloadPath under its name (the shown text of the file's last
    // segment, landed as every road lands a name), or a free "name 1.ext" when taken.
    // declared: the content length the listing gave for the file (none when it gave none).
    void keepDownload(const std::string& downloadedFile, const std::string& name, DeclaredSize declared);
    void popBrowser();

    std::shared_ptr<WebDAVClient> client_;
    // The file the download prompt on show asks about; a listing meanwhile does not change it.
    std::optional<WebDAVEntry> downloadEntry_;
};
