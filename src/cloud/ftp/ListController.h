#pragma once

#include "cloud/ftp/FTPDownloadFile.h"
#include "cloud/ftp/FTPListingReader.h"
#include "platform/foundation/DispatchWorkItem.h"
#include "platform/foundation/NSTimer.h"
#include "platform/kits/ftp/FTPClient.h"
#include "platform/kits/ftp/FTPListingEntry.h"
#include "platform/kits/ftp/FTPServer.h"
#include "platform/kits/ftp/FTPStream.h"
#include "platform/kits/ftp/NSStreamDelegate.h"
#include "platform/uikit/RefreshTableHeaderView.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAlertViewDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "shared/LandDownload.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class AppServices;

// The FTP browser: one folder of the server stored by the settings form (strUrl, a location without
// scheme: the stored host for the root, "parent/name/" for a sub-folder) for the screen's whole life.
// It lists the folder over an FTP read stream (folders in section 0, files in section 1, names beginning
// with "." left out, anything that is not a file counted as a folder), pushes a new browser for a tapped
// folder, offers edit mode with a selection, a pull-to-refresh header, and "Logout" (the stored server is
// forgotten; the rows stay). In upload mode (arrUploadFiles not empty) file rows are inert.
//
// From the screen: downloads of a tapped file or of the selection into the documents folder, selected
// folders as whole trees (state 1, and 5 while a tree is scanned); a new folder; deletion of the selection
// or a swiped row, folders emptied depth first (state 4); the upload of arrUploadFiles into the folder
// shown, one file after another, after which the browser closes. Tree roads never enter links, local paths
// never leave the documents folder, and a download lands under a free name without replacing anything.
// Every request names an entry by the bytes the server listed (FTPListingEntry::nameBytes), and locations
// (strUrl, the folders of the roads) are built of those bytes; the text of a name is for the screen and the
// local name only, so two names that show alike each stay themselves.
// Nib "ListController" (FTPScreenNibs.h): the table, the edit-mode buttons and the toolbar.
//
// Every stream run ends with a status; no status is success. "Stream open error" stores "ftpSuccess"
// false, shows an alert of its cause (FTPFailure) and pops the screen.
//
// Main thread only: the streams are scheduled on the main run loop and delayed starts run there; a
// delayed start cancels the one pending before it.
class ListController : public UIViewController,
                       public UITableViewDataSource,
                       public UITableViewDelegate,
                       public NSStreamDelegate,
                       public UIAlertViewDelegate,
                       public RefreshTableHeaderDelegate {
  public:
    // The operation states: what the stream events of a listing are for.
    enum Operation : std::int32_t { list = 0, downloadSelected = 1, deleteScan = 4, downloadScan = 5 };

    ListController() : UIViewController("ListController") {}
    // A stream still running is stopped with "Stopped"; nothing follows from it.
    ~ListController() override;

    // -- hand-over (set before the view loads) --
    std::string strUrl;
    std::vector<std::string> arrUploadFiles;

    // -- outlets, wired by the nib --
    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<UIActivityIndicatorView> activityIndicator;
    std::shared_ptr<UIButton> btnDownload, btnRemove, btnSelectAll;
    std::shared_ptr<UIButton> uploadButton, addFolderButton, logoutButton, stopButton;
    // Kept by the nib outside the view: no bar shows them. listOrCancelButton's action is
    // listOrCancelAction; its possible titles are "List" and "Cancel".
    std::shared_ptr<UIBarButtonItem> listOrCancelButton;
    std::shared_ptr<UITextField> urlText;

    // -- state --
    std::vector<FTPListingEntry> arrDictFolder, arrDictFiles;
    std::int32_t networkOperation = list;
    bool isDownloadingFile = false;
    std::shared_ptr<FTPStream> networkStream;
    FTPListingReader listData;
    std::optional<std::string> status;
    bool isDataReceived = false;
    std::vector<FTPListingEntry> arrTemp;
    std::string host;
    bool _reloading = false;
    std::shared_ptr<RefreshTableHeaderView> refreshHeaderView;
    std::int64_t counter = 0;
    // The application's delegate, taken when the view loads, for the progress display.
    std::shared_ptr<AppServices> appDelegate;

    // -- listing --
    void startReceive();
    void stopReceiveWithStatus(const std::optional<std::string>& statusText);
    void listOrCancelAction();
    // Makes the stream the screen's network stream: the stored login, this screen as delegate, the main
    // run loop, opened.
    void openNetworkStream(std::shared_ptr<FTPStream> stream, const FTPCredentials& login);
    void receiveDidStart();
    void receiveDidStopWithStatus(const std::optional<std::string>& statusText);
    void addListEntries(const std::vector<FTPListingEntry>& entries);
    // Reads the whole lines of listData (and once the listing has ended, its last line), each entry's
    // name re-encoded; a batch that holds entries goes to addListEntries.
    FTPListingReader::Outcome parseListData(bool listingEnded);
    static FTPListingEntry entryByReencodingNameInEntry(const FTPListingEntry& entry,
                                                        NSStringEncoding encoding);
    void updateStatus(const std::string& statusText) { status = statusText; }

    static std::string stringForFileSize(std::uint64_t bytes);
    static std::string stringForNumber(double number, const std::string& units);

    // -- edit mode, refresh, toolbar --
    void Editing();
    void btnSelectAllClicked();
    void reloadTableViewDataSource();
    void doneLoadingTableViewData();
    void logOutCurrentUser();
    void dismissBrowser();
    void showLoading();
    // Shows the application's busy display; the text is not shown.
    void showIndicator(const std::string& text);

    // -- downloads --
    struct QueuedFile {
        std::optional<std::uint64_t> fileSize;
        std::string folder;      // the location of the file's folder on the server, ending in "/"
        std::string name;        // the file's name there, as the server listed it
        std::string localFolder; // where it goes, inside folderPath
    };
    struct TreeFolder {
        std::string location;    // on the server, ending in "/"
        std::string localFolder; // inside folderPath
        int level = 1;           // the selected folder is level 1, its sub-folders 2, ...
    };
    // Tree roads go no deeper than this many levels: a server where every folder holds another would
    // keep them going for good.
    static constexpr int deepestTreeLevel = 64;
    std::int64_t count = 0;
    double length = 0;
    double dataLength = 0;
    std::optional<FTPDownloadFile> fileStream;
    std::shared_ptr<UIAlertView> alertDownload;
    std::optional<FTPListingEntry> downloadEntry;
    std::string folderUrl, mainFolder, folderPath;
    std::vector<TreeFolder> arrBackUpFolder;
    std::vector<QueuedFile> arrScannigFolder;
    std::int64_t cnt = 0;
    bool sending = false;
    // The files of a download road that did not arrive, told in one alert when the road ends.
    struct DownloadFailure {
        std::string name;
        std::string reason;
    };
    std::string downloadingName;
    std::optional<DownloadFailure> firstDownloadFailure;
    int otherDownloadFailures = 0;

    void btnDownloadClicked();
    void startDownload(std::int64_t index);
    // Fetches the file of that name (the bytes listed) in the folder at folderLocation into localFolder,
    // where it takes the name's text; size is what the listing gave the regular file, the size it is kept
    // at (landDownload): a file that changed since it was listed is refused and told, and listing again
    // brings its new size.
    void downloadwithFileName(const std::string& name, const std::string& folderLocation,
                              std::optional<std::uint64_t> size, const std::string& localFolder);
    // Opens the local file and the read stream of one file: the location is its folder's location and
    // its name (a name is never joined into a location text), the file path the local folder it lands in.
    void startReceiveingFile(const std::string& folderLocation, const std::string& name,
                             const std::string& localFolder);
    void streamToDownloadFile(NSStreamEvent eventCode);
    void getTheListOfFiles(const std::vector<FTPListingEntry>& entries);
    void startDownloadingFolders(std::int64_t index);
    // Makes folderPath, the local folder a selected tree lands in.
    void creteFolder();
    void didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) override;

    // -- new folder, deletion --
    std::vector<std::string> arrUndeletedFolder;
    std::int64_t temp = 0;
    std::string path;
    std::vector<std::string> arrScanningFiles;
    std::shared_ptr<UIAlertView> alertAddFolder;
    std::shared_ptr<UITextField> txtFolderName;
    std::shared_ptr<UIAlertController> alertRemoveController;

    void btnAddNewFolderClicked();
    void creteFtpDirectory(const std::string& name);
    void createDidStart();
    void btnDeleteClicked();
    void startRemovingFiles();
    void startRemovingUndelateFolder(std::int64_t index);
    void getThelistOfTheFolder(const std::vector<FTPListingEntry>& entries);
    // Removes the folder at a location text (ending in "/"), or an entry of a listed folder by its name.
    bool removeFileFromTheFtp(const std::string& location);
    bool removeEntryFromTheFtp(const std::string& folderLocation, const FTPListingEntry& entry);

    // -- upload --
    std::shared_ptr<NSTimer> progTimer;
    std::optional<FTPServer> server;
    std::shared_ptr<FTPClient> client;
    std::vector<std::string> failedUploads;

    void UploadFile();
    void startSendingFile(const std::string& location, const std::string& localPath);
    // Main thread: the server description, the client, the progress timer; then startUploading on a
    // worker of the global queue.
    void upload(const std::string& localPath, const std::string& ftpUrl, const std::string& ftpUsr,
                const std::string& ftpPass);
    // Worker thread: the client blocks it until the server has the file or the upload failed; then
    // uploadFinished on the main thread, when the screen is still there. It touches nothing of the screen:
    // the client and the destination are handed to it.
    static void startUploading(const std::string& localPath, std::shared_ptr<FTPClient> uploader,
                               FTPServer destination, std::weak_ptr<ListController> screen);
    void uploadFinished(bool succeeded);
    void changeProgress();
    void progressTimerFired(NSTimer& timer);

    // -- view controller --
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // -- stream, table, refresh header --
    void stream(FTPStream& aStream, NSStreamEvent eventCode) override;
    int numberOfSectionsInTableView(UITableView& tableView) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const IndexPath& indexPath) override;
    CGFloat heightForHeaderInSection(UITableView& tableView, int section) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    void didDeselectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style,
                            const IndexPath& indexPath) override;
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView,
                                                              const IndexPath& indexPath) override;
    void refreshTableHeaderDidTriggerRefresh();
    bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView& view) override;
    Date refreshTableHeaderDataSourceLastUpdated(RefreshTableHeaderView& view) override;
    // Whether a step of the screen's work waits to start (the next folder of a tree scan, say).
    bool hasDelayedStart() const { return pendingStart_ && pendingStart_->isPending(); }

  protected:
    // Runs work on this screen after the delay unless the screen is gone or another delayed start has
    // been asked for since.
    void startAfter(double seconds, std::function<void(ListController&)> work);
    void cancelDelayedStarts();
    // The location a listing reads: strUrl, or the folder being scanned.
    std::string listingLocation() const;
    void streamTogetList(NSStreamEvent eventCode);
    void readListing();
    void presentOkAlert(const std::optional<std::string>& title, const std::string& message);
    const FTPListingEntry* entryAt(const IndexPath& indexPath) const;
    bool inUploadMode() const { return !arrUploadFiles.empty(); }
    void updateSelectionButtons();
    // A file row tapped outside edit mode and outside upload mode.
    void fileRowTapped(const FTPListingEntry& entry);

    // The end of a file download: the next step of the road it belongs to.
    // failure: none when the file arrived, else why it did not.
    void fileDownloadDidEnd(const std::optional<std::string>& failure);
    // The end of a download road: state 0, edit mode left, the files that did not arrive told.
    void endDownloadRoad();
    void noteDownloadFailure(const std::string& reason);
    void continueDeleteScan();
    void endDeleteRoad();
    // What the delete road could not remove, told in one alert (and a console line) at its end.
    void tellUndeleted();
    // A tree road that met a folder below deepestTreeLevel ends with an alert naming the selected folder;
    // the download removes the empty folders it made.
    void stopTooDeepDownload();
    void stopTooDeepDeletion();
    // Ends a tree download, told with the road's other failures under the folder's name; ends a tree
    // deletion with that alert, the other selected folders left as they are.
    void stopTreeDownload(const std::string& reason);
    void stopTreeDeletion(const std::string& title, const std::string& message);
    // A listing that cannot be read to its end (past the listing cap, or bytes that are no listing) ends
    // with its status, and with it the road that asked for it (a tree download or deletion); told with the
    // title, its rows not shown as if they were the folder.
    void stopListingCutShort(const std::string& statusText, const std::string& title,
                             const std::string& told);
    // The location listed, as text (its names' bytes read as names are shown).
    std::string shownLocation() const;
    // A folder of a tree road by its path below the folder shown ("rec2/sub"), as text.
    std::string shownFolderBelow(const std::string& location) const;
    // Makes the local folder of a tree download, noting it when it is new.
    void makeLocalFolder(const std::string& folder);
    void removeEmptyFoldersMade();
    void leaveEditModeIfOn();

    std::shared_ptr<DispatchWorkItem> pendingStart_;
    // The size the file being downloaded was listed with.
    DeclaredSize declaredSize_;
    // Why the last connection failed, for the alert.
    std::optional<Error> streamFailure_;
    // The delete road's folders already scanned, and those it could not remove.
    std::set<std::string> scannedFolders_;
    std::vector<std::string> undeletedNames_;
    bool deletionTold_ = false;
    // The entries of the listing running in a scan state, handled once it has ended.
    std::vector<FTPListingEntry> scannedEntries_;
    // The local folders the running tree download made, in the order made.
    std::vector<std::string> foldersMade_;
    bool listingStarted_ = false;
};
