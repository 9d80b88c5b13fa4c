#pragma once

#include "cloud/CloudLauncher.h"
#include "library/DeletedFilesViewModel.h"
#include "library/HomeViewModel.h"
#include "library/SortCriteria.h"
#include "platform/foundation/DispatchWorkItem.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/kits/ICloudDelegate.h"
#include "platform/kits/ICloudDocument.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/system/UIDocumentInteractionController.h"
#include "platform/system/UIDocumentInteractionControllerDelegate.h"
#include "platform/system/UIDocumentPickerViewController.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIMenu.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UISearchController.h"
#include "platform/uikit/UISearchResultsUpdating.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "recording/ReloadData.h"
#include "settings/ReloadMainData.h"
#include "shared/File.h"
#include "shared/SettingsKeys.h"
#include "shared/TrashScreen.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class HomeCloudSheet;
class HomeDocumentPicker;
class HomeICloudMirror;
class HomeMail;
class HomeRename;
class HomeShare;
class HomeTrash;

// The root screen and hub: one table of the local recordings (and, while "iCloudSync" is on, of the
// iCloud mirror), sorted and searched, with an options menu on every row. Made with isDeletedFolder
// true and currentPath set to the trash, the same class is the trash screen. Storyboard "Files",
// identifier "HomeVC" (HomeScene.h).
//
// The screen renders what its models hold and keeps no copies: the lists, the order and the search
// text are viewModel's (the trash list deletedViewModel's), read through the accessors below. The
// models report on the main thread, and every member asserts that it runs there.
//
// The row rule: while a search is active a row stands for the element at its index in the filtered
// list of its section; on the trash screen in the trash list; else in the local list (section 0) or the
// iCloud list (section 1). A row's menu, and every alert or sheet opened from it, keeps the file the row
// stood for and acts on that file; when it is no longer listed by then, the action does nothing.
//
// The screen's own jobs are written here: the table, search, sort, edit mode, the recording and settings
// roads. The others are classes of their own that act on the screen (HomeTrash, HomeRename,
// HomeICloudMirror, HomeDocumentPicker, HomeMail, HomeShare, HomeCloudSheet, HomeTrackingPrompt); the
// screen's members for those jobs call them.
class HomeVC : public UIViewController,
               public UITableViewDataSource,
               public UITableViewDelegate,
               public UISearchResultsUpdating,
               public ReloadData,
               public ReloadMainData,
               public TrashScreen,
               public UIDocumentInteractionControllerDelegate,
               public UIDocumentPickerDelegate,
               public MFMailComposeViewControllerDelegate,
               public ICloudDelegate {
  public:
    using Files = std::vector<std::shared_ptr<File>>;
    // Which list a row's file was shown in.
    enum class RowList { local, iCloud, trash };
    // The file a row stood for when a menu, alert or sheet was opened on it.
    struct RowFile {
        std::shared_ptr<File> file;
        RowList list;
    };

    HomeVC();
    ~HomeVC() override;

    // Outlets, wired by the storyboard scene.
    std::shared_ptr<UITableView> tblViewMp3Files;
    std::shared_ptr<UIView> recordingView;
    std::shared_ptr<UIView> fileOperationView;
    std::shared_ptr<UIButton> btn_upload;
    std::shared_ptr<UIButton> btn_email;
    std::shared_ptr<UIButton> btn_delete;
    std::shared_ptr<UIButton> btn_edit;
    std::shared_ptr<UIButton> btn_download;

    std::shared_ptr<UIBarButtonItem> deleteAllButton;
    bool isDeletedFolder = false;
    // The row whose options menu asked to delete it, and the file it stood for then.
    std::optional<IndexPath> selectedIndexPath;
    std::optional<RowFile> selectedFile;
    std::string currentPath;
    Files arrTemp;
    Files arrTempDeleted;
    // The user-defaults keys of the order and its direction (the model reads and writes them).
    const std::string sortCriteriaKey = SettingsKey::selectedSortCriteria;
    const std::string sortOrderKey = SettingsKey::isAscending;
    bool isContRec = false;
    std::string contRecfileName;
    std::shared_ptr<UIRefreshControl> refreshControl;
    bool isDownloadCloud = false;
    bool isUploadCloud = false;
    const std::shared_ptr<HomeViewModel> viewModel;
    const std::shared_ptr<DeletedFilesViewModel> deletedViewModel;
    std::shared_ptr<UISearchController> searchController;
    std::string section;
    // The mail composer last made, the "Open In" controller last made, the pending iCloud reload.
    std::shared_ptr<MFMailComposeViewController> picker;
    std::shared_ptr<UIDocumentInteractionController> documentController;
    std::shared_ptr<DispatchWorkItem> reloadWorkItem;

    // What the models hold, as the screen shows it.
    const Files& arrMp3Files() const { return viewModel->localFiles; }
    const Files& arrIcloudFiles() const { return viewModel->iCloudFiles; }
    const Files& arrDeletedItem() const { return deletedViewModel->deletedFiles; }
    const Files& filteredLocalFiles() const { return viewModel->filteredLocalFiles; }
    const Files& filteredICloudFiles() const { return viewModel->filteredICloudFiles; }
    SortCriteria selectedSortCriteria() const { return viewModel->lastSortCriteria; }
    bool isAscending() const { return viewModel->lastSortAscending; }

    virtual bool isSearching() const;
    virtual void setupUI();
    virtual void setupSearchController();
    virtual void setupSortButton();
    virtual std::shared_ptr<UIMenu> makeSortMenu();
    virtual void sortOptionSelected(SortCriteria criteria);
    virtual std::shared_ptr<UIMenu> makeMoreOptionsMenu(const IndexPath& indexPath,
                                                        std::shared_ptr<UIView> sourceView);

    // Hands the search text to the model, which filters both lists (names without extension containing
    // it, case ignored; an empty text keeps them whole) and reports; the table then reloads.
    void filterFiles(const std::string& text);
    void updateEmptyState();
    // The "move to deleted" confirmation for the row (none: the edit-mode selection); its "Delete" runs
    // deleteSelectedFiles.
    void confirmMoveToDeleted(std::optional<IndexPath> indexPath, std::shared_ptr<UIView> sourceView);
    // Pushes the settings screen, which knows this screen as its mdelegate.
    void openSetting();
    void backButtonpressed();
    // The record button (and "Continue Rec"): the microphone permission, asked for when undetermined, then
    // the recording screen; a refusal shows the alert that offers the system settings.
    void goToRecording();
    // Opens the recording screen, continuing contRecfileName while isContRec is set: pushed on a phone,
    // presented as a form sheet in a navigation controller on other devices.
    void openRecordingScreen();
    // The cloud sheet's OneDrive road: pushes a OneDrive browser that downloads into currentPath and, for
    // an upload (isUploadCloud), is handed a new list of the selected recordings' paths in selection order.
    void openOneDrive();
    void reloadFiles() override;
    void reloadMainData() override;
    void showTrashFolder(const std::string& path) override;

    // The list a section shows and the file a row stands for (none past the end), by the row rule.
    const Files& filesShownInSection(int section) const;
    std::shared_ptr<File> fileAtIndexPath(const IndexPath& indexPath) const;
    std::optional<RowFile> rowFileAtIndexPath(const IndexPath& indexPath) const;

    // Renames the file (trimmed name, its extension kept in lower case); refuses empty and unsafe names,
    // a taken name ("File Exists") and reports a failed move in the "Error" alert. A file no longer
    // listed is left alone.
    void renameFile(const std::string& newName, const RowFile& rowFile);
    // After the delete confirmation. A row's (selectedFile) local file, or the edit-mode selection, goes to
    // the trash; a row's iCloud file is moved from the mirror into the trash. Nothing in the trash is
    // replaced (a taken name gets a numbered one), and the iCloud document of a file is deleted only once
    // its move succeeded. A row whose move fails shows the "Error" alert and changes nothing else; a file
    // no longer listed is left alone. The selection's delete then leaves edit mode.
    void deleteSelectedFiles();
    // The trash screen's "Empty" item: asks, then erases the trash.
    void deleteAllFile();

    // -- edit mode and file operations --
    // The edit switch: enters edit mode (the file-operation bar slides in, its buttons disabled until a
    // row is selected) or leaves it; both empty the selection. Refused with "No Recordings" when there is
    // nothing to edit.
    void editing();
    // Slides the file-operation bar out; edit mode stays as it is.
    void hideEditView();
    void emailBtnClicked() { mailSelectedFiles(); }
    // The bar's delete button: the "move to deleted" confirmation for the selection.
    void sideDeleteRecording(std::shared_ptr<UIControl> sender);
    // Mails the selection (arrTemp) as attachments, at most 25 MB together.
    void mailSelectedFiles();
    void mailComposeControllerDidFinishWithResult(MFMailComposeViewController& controller,
                                                  MFMailComposeResult result,
                                                  const std::optional<Error>& error) override;
    // "Open In": the share sheet at the source view on a tablet, the interaction controller's menu elsewhere.
    void shareFiles(const URL& url, const std::shared_ptr<UIView>& sourceView);
    // 0.5 s after the screen loaded: the tracking permission, when undetermined and the application active.
    void scheduleTrackingRequest();

    // -- the cloud sheet and the hand-over (each road goes through CloudLauncher) --
    void cloudUploadButtonClicked(std::shared_ptr<UIControl> sender);
    void downloadFromCloud(std::shared_ptr<UIControl> sender);
    // The sheet's tapped service button: the road of its tag (upload or download as the sheet was opened).
    void cloudButtonClicked(const std::shared_ptr<UIButton>& sender);
    void openBox();
    // Without a Dropbox sign-in both start the kit's authorization and open nothing.
    void uploadToDropbox();
    void downloadFromDropbox();
    // True when there was no Dropbox sign-in and the authorization has been started.
    bool authorizeDropboxIfNeeded();
    void openGoogleDrive();
    void uploadToSugarSync();
    void browseSugarSync();

    // -- the document picker --
    // Import one file into currentPath; export each selected recording through a picker of its own, one
    // after the other.
    void downloadToCloud();
    void exportToFiles();
    void documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController& controller,
                                              const std::vector<URL>& urls) override;
    void documentPickerWasCancelled(UIDocumentPickerViewController& controller) override;
    void importPickedDocument(UIDocumentPickerViewController& controller, const std::vector<URL>& urls);
    // Writes the data into currentPath under the name, or under a numbered name when it is taken.
    void saveImportedData(const Data& data, const std::string& name);

    // -- the iCloud mirror --
    void refreshCloudList();
    // Fetches every listed document into the mirror folder. Any thread; each fetch completes on the main
    // queue (writeICloudMirrorFile).
    void fetchICloudDocuments(const std::vector<URL>& files);
    // Writes a fetched document into the mirror atomically, unless the mirror holds a newer copy; then
    // lists the mirror again. A failed fetch writes nothing.
    void writeICloudMirrorFile(const std::optional<ICloudDocument>& document, const std::optional<Data>& data,
                               const std::optional<Error>& error);
    void iCloudDidFinishInitializing(const std::string& ubiquityToken, const URL& container) override;
    void iCloudAvailabilityDidChange(bool available, const std::string& ubiquityToken,
                                     const URL& container) override;
    void iCloudFilesDidChange(const std::vector<URL>& files,
                              const std::vector<std::string>& newFileNames) override;
    void showICloudUnavailableAlert(bool available);
    // One reload of the iCloud section 0.4 s after the last of a burst of changes.
    void scheduleICloudReload();
    virtual void reloadICloudSection();
    void iCloudDeleteCompleted(const std::optional<Error>& error);

    // -- view controller --
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    // -- table --
    int numberOfSectionsInTableView(UITableView& tableView) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                           const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style,
                            const IndexPath& indexPath) override;
    CGFloat heightForRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    CGFloat heightForHeaderInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, int section) override;
    void willDisplayCell(UITableView& tableView, UITableViewCell& cell, const IndexPath& indexPath) override;
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView,
                                                              const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    void didDeselectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;

    // -- search --
    void updateSearchResultsForSearchController(UISearchController& controller) override;

  private:
    friend class HomeCloudSheet;
    friend class HomeDocumentPicker;
    friend class HomeICloudMirror;
    friend class HomeMail;
    friend class HomeRename;
    friend class HomeShare;
    friend class HomeTrash;

    void bindViewModels();
    void reloadRowsShowing(const std::string& path);
    // Whether the file is still in the list it was shown in.
    bool isStillListed(const RowFile& rowFile) const;
    void setFileOperationButtonsEnabled(bool enabled);
    void slideEditViewIn();
    // The roads of the cloud sheet, with this screen's hand-over: direction, selection and local folder.
    CloudLauncher cloudLauncher();
    // The folder was listed as the screen loaded and not since: its first appearance lists it again only
    // if it changed.
    bool listedAsItLoaded_ = false;
    bool iCloudSyncOn() const;
    // A download that lands in a folder the screen lists shows at once, whichever screen is on top.
    void observeLandedDownloads();
    void showLandedDownload(const std::string& path);
    NSNotificationCenter::ObserverToken landedDownloadsObserver_;

    // The jobs that are not the screen's own; each acts on this screen, which owns it.
    const std::unique_ptr<HomeTrash> trash_;
    const std::unique_ptr<HomeRename> rename_;
    const std::unique_ptr<HomeICloudMirror> iCloudMirror_;
    const std::unique_ptr<HomeDocumentPicker> documentPicker_;
    const std::unique_ptr<HomeMail> mail_;
    const std::unique_ptr<HomeShare> share_;
    const std::unique_ptr<HomeCloudSheet> cloudSheet_;
};
