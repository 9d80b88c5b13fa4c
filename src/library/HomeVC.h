#pragma once

#include "foundation/File.h"
#include "library/DeletedFilesViewModel.h"
#include "library/HomeViewModel.h"
#include "library/ReloadData.h"
#include "library/SortCriteria.h"
#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIMenu.h"
#include "platform/uikit/UIRefreshControl.h"
#include "platform/uikit/UISearchController.h"
#include "platform/uikit/UISearchResultsUpdating.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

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
class HomeVC : public UIViewController,
               public UITableViewDataSource,
               public UITableViewDelegate,
               public UISearchResultsUpdating,
               public ReloadData {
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

    // Outlets, wired by the storyboard scene.
    std::shared_ptr<UITableView> tblViewMp3Files;
    std::shared_ptr<UIView> recordingView;
    std::shared_ptr<UIView> fileOperationView;
    std::shared_ptr<UIButton> btn_upload;
    std::shared_ptr<UIButton> btn_email;
    std::shared_ptr<UIButton> btn_delete;

    std::shared_ptr<UIBarButtonItem> deleteAllButton;
    bool isDeletedFolder = false;
    // The row whose options menu asked to delete it, and the file it stood for then.
    std::optional<IndexPath> selectedIndexPath;
    std::optional<RowFile> selectedFile;
    std::string currentPath;
    Files arrTemp;
    Files arrTempDeleted;
    const std::string sortCriteriaKey = "selectedSortCriteria";
    const std::string sortOrderKey = "isAscending";
    bool isContRec = false;
    std::string contRecfileName;
    std::shared_ptr<UIRefreshControl> refreshControl;
    bool isDownloadCloud = false;
    bool isUploadCloud = false;
    const std::shared_ptr<HomeViewModel> viewModel;
    const std::shared_ptr<DeletedFilesViewModel> deletedViewModel;
    std::shared_ptr<UISearchController> searchController;
    std::string section;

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
    virtual std::shared_ptr<UIMenu> makeMoreOptionsMenu(const IndexPath& indexPath, std::shared_ptr<UIView> sourceView);

    // Hands the search text to the model, which filters both lists (names without extension containing
    // it, case ignored; an empty text keeps them whole) and reports; the table then reloads.
    void filterFiles(const std::string& text);
    void updateEmptyState();
    // The "move to deleted" confirmation for the row (none: the edit-mode selection); its "Delete" runs
    // deleteSelectedFiles.
    void confirmMoveToDeleted(std::optional<IndexPath> indexPath, std::shared_ptr<UIView> sourceView);
    void openSetting();
    void backButtonpressed();
    // The record button (and "Continue Rec"): the microphone permission, asked for when undetermined, then
    // the recording screen; a refusal shows the alert that offers the system settings.
    void goToRecording();
    // Opens the recording screen, continuing contRecfileName while isContRec is set: pushed on a phone,
    // presented as a form sheet in a navigation controller on other devices.
    void openRecordingScreen();
    // The cloud sheet's OneDrive road: pushes a OneDrive browser that downloads into currentPath and, for
    // an upload (isUploadCloud), is handed a new list of the selected recordings.
    void openOneDrive();
    void reloadFiles() override;

    // The list a section shows and the file a row stands for (none past the end), by the row rule.
    const Files& filesShownInSection(int section) const;
    std::shared_ptr<File> fileAtIndexPath(const IndexPath& indexPath) const;
    std::optional<RowFile> rowFileAtIndexPath(const IndexPath& indexPath) const;

    // Renames the file (trimmed name, its extension kept in lower case); refuses empty and unsafe names,
    // a taken name ("File Exists") and reports a failed move in the "Error" alert. A file no longer
    // listed is left alone.
    void renameFile(const std::string& newName, const RowFile& rowFile);
    // After the delete confirmation of a row (selectedFile): a local file goes to the trash, an iCloud
    // file is removed from the mirror; a file no longer listed is left alone.
    void deleteSelectedFiles();
    // The trash screen's "Empty" item: asks, then erases the trash.
    void deleteAllFile();

    // -- view controller --
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setEditing(bool editing, bool animated) override;

    // -- table --
    int numberOfSectionsInTableView(UITableView& tableView) override;
    int numberOfRowsInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    void commitEditingStyle(UITableView& tableView, UITableViewCellEditingStyle style, const IndexPath& indexPath) override;
    CGFloat heightForRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    CGFloat heightForHeaderInSection(UITableView& tableView, int section) override;
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, int section) override;
    void willDisplayCell(UITableView& tableView, UITableViewCell& cell, const IndexPath& indexPath) override;
    UITableViewCellEditingStyle editingStyleForRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;
    void didDeselectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) override;

    // -- search --
    void updateSearchResultsForSearchController(UISearchController& controller) override;

  private:
    void bindViewModels();
    void confirmRestore(const IndexPath& indexPath);
    void presentRenameAlert(const RowFile& rowFile);
    void presentDeleteSheet(std::optional<IndexPath> indexPath, std::optional<RowFile> rowFile,
                            std::shared_ptr<UIView> sourceView);
    void reloadRowsShowing(const std::string& path);
    // Whether the file is still in the list it was shown in.
    bool isStillListed(const RowFile& rowFile) const;
    void setFileOperationButtonsEnabled(bool enabled);
    bool iCloudSyncOn() const;
};
