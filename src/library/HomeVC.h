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
// identifier "HomeVC" (HomeScene.h). Main thread only.
//
// The row rule: while a search is active a row stands for the element at its index in the filtered
// list of its section; on the trash screen in arrDeletedItem; else in arrMp3Files (section 0) or
// arrIcloudFiles (section 1). Every row handler takes its file through fileAtIndexPath.
class HomeVC : public UIViewController,
               public UITableViewDataSource,
               public UITableViewDelegate,
               public UISearchResultsUpdating,
               public ReloadData {
  public:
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
    std::optional<IndexPath> selectedIndexPath;
    std::string currentPath;
    std::vector<std::shared_ptr<File>> arrMp3Files;
    std::vector<std::shared_ptr<File>> arrTemp;
    std::vector<std::shared_ptr<File>> arrIcloudFiles;
    std::vector<std::shared_ptr<File>> arrTempDeleted;
    std::vector<std::shared_ptr<File>> arrDeletedItem;
    SortCriteria selectedSortCriteria = SortCriteria::date;
    bool isAscending = true;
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
    std::vector<std::shared_ptr<File>> filteredLocalFiles;
    std::vector<std::shared_ptr<File>> filteredICloudFiles;
    std::string section;

    virtual bool isSearching() const;
    virtual void setupUI();
    virtual void setupSearchController();
    virtual void setupSortButton();
    virtual std::shared_ptr<UIMenu> makeSortMenu();
    virtual void sortOptionSelected(SortCriteria criteria);
    virtual std::shared_ptr<UIMenu> makeMoreOptionsMenu(const IndexPath& indexPath, std::shared_ptr<UIView> sourceView);

    // Reduces both lists of the model to the names (without extension) containing text, case ignored;
    // an empty text keeps them whole. Reloads the table and the empty state.
    void filterFiles(const std::string& text);
    void updateEmptyState();
    // The "move to deleted" confirmation; its "Delete" runs deleteSelectedFiles.
    void confirmMoveToDeleted(std::optional<IndexPath> indexPath, std::shared_ptr<UIView> sourceView);
    void openSetting();
    void backButtonpressed();
    void reloadFiles() override;

    // The list a section shows and the file a row stands for (none past the end), by the row rule.
    const std::vector<std::shared_ptr<File>>& filesShownInSection(int section) const;
    std::shared_ptr<File> fileAtIndexPath(const IndexPath& indexPath) const;

    // Renames the row's file (trimmed name, its extension kept in lower case); refuses empty and unsafe
    // names, a taken name ("File Exists") and reports a failed move in the "Error" alert.
    void renameFile(const std::string& newName, const IndexPath& indexPath);
    // After the delete confirmation of a row (selectedIndexPath): a local file goes to the trash, an
    // iCloud file is removed from the mirror; both lists are read from disk again.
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
    void setFileOperationButtonsEnabled(bool enabled);
    bool iCloudSyncOn() const;
};
