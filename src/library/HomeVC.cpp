/*
 * The home screen's recordings list. It shows local files in section 0 and, with iCloud sync on,
 * the iCloud mirror in section 1; shown as the trash, it shows the deleted files in a single
 * section. The screen binds to a HomeViewModel and a DeletedFilesViewModel, whose callbacks reload
 * the table and the empty state. Every table method maps rows to files through
 * filesShownInSection, which switches between full and filtered lists by search state. Row taps
 * play audio, ask to restore from the trash, or gather edit-mode selections into arrTemp and
 * arrTempDeleted. Trash, rename, mail, share, cloud, document-picker and iCloud-mirror jobs go to
 * helper objects made in the constructor with a reference to this screen, and callbacks from other
 * threads hop to the main queue through weak references.
 */
#include "library/HomeVC.h"

#include "library/HomeCloudSheet.h"
#include "library/HomeDocumentPicker.h"
#include "library/HomeICloudMirror.h"
#include "library/HomeMail.h"
#include "library/HomeRename.h"
#include "library/HomeShare.h"
#include "library/HomeTrackingPrompt.h"
#include "library/HomeTrash.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/URL.h"
#include "platform/system/MicrophonePermission.h"
#include "platform/uikit/BindToScreen.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "player/PlayerViewController.h"
#include "recording/RecordingVC.h"
#include "recording/RecordingViewModel.h"
#include "settings/AudioSettingViewController.h"
#include "shared/AlertExtensions.h"
#include "shared/DocumentsLayout.h"
#include "shared/FileIcons.h"
#include "shared/Globals.h"
#include "shared/LandDownload.h"
#include "shared/PermissionExtensions.h"
#include "shared/SettingsKeys.h"
#include "shared/SharedUtility.h"
#include "shared/TableEmptyState.h"
#include "shared/UIColorExtensions.h"
#include "shared/ViewControllerExtensions.h"

#include <algorithm>
#include <utility>

namespace {

// Extensions that open the player; didSelectRowAtIndexPath lowercases the tapped file's extension
// before comparing, so "Take.MP3" matches "mp3" too.
const std::vector<std::string> playableExtensions = {"m4a", "wav", "mp3", "mp4", "caf", "aac"};
const std::string noRecordingsTitle = "No Recordings Yet";
const std::string noRecordingsSubtitle = "Tap the record button to create your first audio file.";

// Replaces only the first "%@"; a format without one comes back unchanged. For example "Options
// for %@" with "Memo 2" gives "Options for Memo 2".
std::string replacingPlaceholder(std::string format, const std::string& value) {
    if (const auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
    return format;
}

// The first button, depth first, that sends the action to the target when touched up inside.
std::shared_ptr<UIButton> firstButtonSending(const UIView& view, const void* target,
                                             const std::string& action) {
    // Each subview is checked and then searched into before its next sibling, so a match deep
    // inside an earlier subview wins over a later sibling; no match anywhere gives nullptr.
    for (const auto& subview : view.subviews()) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(subview)) {
            const auto actions = button->actionsForTarget(target, UIControlEventTouchUpInside);
            if (std::find(actions.begin(), actions.end(), action) != actions.end()) return button;
        }
        if (auto found = firstButtonSending(*subview, target, action)) return found;
    }
    return nullptr;
}

// Removes only the first match, so other entries with the same path stay; no match leaves the
// vector as it was.
template <class Predicate> void eraseFirst(std::vector<std::shared_ptr<File>>& files, Predicate predicate) {
    if (auto found = std::find_if(files.begin(), files.end(), predicate); found != files.end())
        files.erase(found);
}

// Compares paths rather than pointers, so a file the model has listed again as a new object still
// counts as listed.
bool listsPath(const std::vector<std::shared_ptr<File>>& files, const std::string& path) {
    return std::any_of(files.begin(), files.end(),
                       [&path](const auto& file) { return file->path() == path; });
}

} // namespace

// currentPath starts at the documents folder. The helpers are owned through unique_ptr members and
// are destroyed with the screen, which they each take by reference.
HomeVC::HomeVC()
    : currentPath(documentsPath()), refreshControl(std::make_shared<UIRefreshControl>()),
      viewModel(std::make_shared<HomeViewModel>()),
      deletedViewModel(std::make_shared<DeletedFilesViewModel>()), trash_(std::make_unique<HomeTrash>(*this)),
      rename_(std::make_unique<HomeRename>(*this)), iCloudMirror_(std::make_unique<HomeICloudMirror>(*this)),
      documentPicker_(std::make_unique<HomeDocumentPicker>(*this)), mail_(std::make_unique<HomeMail>(*this)),
      share_(std::make_unique<HomeShare>(*this)), cloudSheet_(std::make_unique<HomeCloudSheet>(*this)) {}

HomeVC::~HomeVC() {
    // Set only once observeLandedDownloads has run; removing the token ends the block registration
    // with the notification center.
    if (landedDownloadsObserver_)
        NSNotificationCenter::defaultCenter().removeObserver(landedDownloadsObserver_);
}

// -- life cycle --

void HomeVC::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    // The stored order was read by viewModel when it was made.
    bindViewModels();
    setupUI();
    setupSearchController();
    viewModel->loadLocalFiles();
    // Tells the first viewWillAppear that the local list was just loaded, so it only reloads if
    // the folder changed.
    listedAsItLoaded_ = true;
    observeLandedDownloads();
    scheduleTrackingRequest();
}

void HomeVC::observeLandedDownloads() {
    // Guards against registering a second observer.
    if (landedDownloadsObserver_) return;
    // A download lands on the thread that fetched it; the list changes on the main thread.
    landedDownloadsObserver_ = NSNotificationCenter::defaultCenter().addObserverForName(
        DownloadDidLandNotification, nullptr, nullptr,
        [weakSelf = weakAs<HomeVC>()](const NSNotification& note) {
            const auto path = note.userInfo.find("path");
            // A notification without a string "path" is ignored.
            if (path == note.userInfo.end() || !path->is_string()) return;
            // The path is copied into the main-queue block; a screen gone by then ignores the
            // download.
            DispatchQueue::main().async([weakSelf, landed = path->get<std::string>()] {
                if (auto self = weakSelf.lock()) self->showLandedDownload(landed);
            });
        });
}

void HomeVC::showLandedDownload(const std::string& path) {
    ASSERT_MAIN_THREAD();
    // The trash screen shows no landed downloads.
    if (isDeletedFolder) return;
    // Only the list of the folder the file landed in is reloaded; e.g. "<documents>/a.mp3" reloads
    // the local list, while a file in any other folder reloads nothing.
    const std::string folder = stringByDeletingLastPathComponent(path);
    if (folder == documentsPath()) viewModel->loadLocalFiles();
    if (folder == iCloudFolderPath() && iCloudSyncOn()) viewModel->loadICloudFiles();
}

void HomeVC::viewWillAppear(bool animated) {
    ASSERT_MAIN_THREAD();
    UIViewController::viewWillAppear(animated);
    // exchange reads and clears the flag in one step, so only the first appearance after
    // viewDidLoad takes the lighter reload.
    const bool firstAppearanceRightAfterLoading = std::exchange(listedAsItLoaded_, false);
    // A continuation set from a row's menu is dropped, so a later record tap starts a new file.
    isContRec = false;
    if (isDeletedFolder) {
        setTitle("Deleted");
        recordingView->hidden = true;
        // The trash list is read again on each appearance, so files moved there from another
        // screen show up.
        deletedViewModel->loadDeletedFiles();
    } else {
        setTitle(NSLocalizedString("Mp3Files"));
        // The bottom inset of 70 keeps the last rows scrollable above the bottom of the table.
        tblViewMp3Files->contentInset = UIEdgeInsetsMake(0, 0, 70, 0);
        if (firstAppearanceRightAfterLoading) {
            // viewDidLoad already loaded the list, so this asks the model for the reload that
            // depends on whether the folder changed instead of a second full load.
            viewModel->reloadLocalFilesIfFolderChanged();
        } else {
            viewModel->loadLocalFiles();
        }
        if (iCloudSyncOn()) {
            // The mirror folder as it stands, then as iCloud has it.
            viewModel->loadICloudFiles();
            // The mirror helper is set up on every appearance while sync is on.
            iCloudMirror_->setUp();
        }
    }
    // A selection made before another screen came on top is no longer in view: an action must not take it.
    if (tblViewMp3Files->isEditing()) editing();
}

void HomeVC::setupUI() {
    setTitle(NSLocalizedString("Mp3Files"));
    view()->backgroundColor = initWithHex("dadada");
    btn_upload->setTitle(NSLocalizedString("Upload"), UIControlStateNormal);
    btn_email->setTitle(NSLocalizedString("Email"), UIControlStateNormal);
    btn_delete->setTitle(NSLocalizedString("Delete"), UIControlStateNormal);
    btn_edit->setTitle(NSLocalizedString("Edit"), UIControlStateNormal);
    btn_download->setTitle(NSLocalizedString("Download"), UIControlStateNormal);
    tblViewMp3Files->showsVerticalScrollIndicator = false;
    // No row is selected when the screen is built.
    selectedIndexPath.reset();

    if (auto navigation = navigationController()) SharedUtility::setNavigationBar(*navigation);
    auto settingsItem =
        UIBarButtonItem::initWithImage(UIImage::imageNamed("setting_icon"), UIBarButtonItemStyle::plain,
                                       sharedAs<HomeVC>(), &HomeVC::openSetting, "openSetting");
    navigationItem().setLeftBarButtonItem(settingsItem);
    setupSortButton();

    tblViewMp3Files->accessibilityIdentifier = "home.fileTable";
    btn_upload->accessibilityIdentifier = "home.uploadButton";
    btn_email->accessibilityIdentifier = "home.emailButton";
    btn_delete->accessibilityIdentifier = "home.deleteButton";
    btn_edit->accessibilityIdentifier = "home.editButton";
    btn_download->accessibilityIdentifier = "home.downloadButton";
    settingsItem->accessibilityIdentifier = "home.settingsButton";
    settingsItem->accessibilityLabel = NSLocalizedString("Settings");
    btn_upload->accessibilityLabel = NSLocalizedString("Upload selected files");
    btn_email->accessibilityLabel = NSLocalizedString("Email selected files");
    btn_delete->accessibilityLabel = NSLocalizedString("Delete selected files");
    // The record button is found by the action it sends to this screen; if none sends
    // "goToRecording:", it is left without identifier and labels.
    if (auto recordButton =
            firstButtonSending(*recordingView, UIControl::identityOf(this), "goToRecording:")) {
        recordButton->accessibilityIdentifier = "home.recordButton";
        recordButton->accessibilityLabel = NSLocalizedString("Record");
        recordButton->accessibilityHint = NSLocalizedString("Starts a new recording");
    }

    // An empty path falls back to documents so the substring test below has something to search.
    if (currentPath.empty()) currentPath = documentsPath();
    // Any path containing the deleted folder's path counts as the trash; other screens keep the
    // settings and sort buttons and stop here.
    if (currentPath.find(deletedFolderPath()) == std::string::npos) return;
    navigationItem().setLeftBarButtonItem(
        UIBarButtonItem::initWithImage(UIImage::imageNamed("back_nav"), UIBarButtonItemStyle::plain,
                                       sharedAs<HomeVC>(), &HomeVC::backButtonpressed, "backButtonpressed"));
    // "Empty" replaces the sort button only if the trash folder can be listed, and it is disabled
    // while that folder holds no entries.
    if (auto names = NSFileManager::defaultManager().contentsOfDirectoryAtPath(deletedFolderPath())) {
        deleteAllButton =
            UIBarButtonItem::initWithTitle("Empty", UIBarButtonItemStyle::plain, sharedAs<HomeVC>(),
                                           &HomeVC::deleteAllFile, "deleteAllFile");
        deleteAllButton->enabled = !names->empty();
        navigationItem().setRightBarButtonItem(deleteAllButton);
    }
}

void HomeVC::bindViewModels() {
    // The models report on the main thread; each binding renders what the models now hold.
    const std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    // The lambda ignores its arguments, so the one callback serves all three change signals
    // whatever they pass; bindToScreen gets the weak pointer, so the callbacks do not keep the
    // screen alive.
    auto reloadAll = bindToScreen(weakSelf, [](HomeVC& self, const auto&...) {
        self.tblViewMp3Files->reloadData();
        self.updateEmptyState();
    });
    viewModel->onLocalFilesChanged = reloadAll;
    viewModel->onSearchResultsChanged = reloadAll;
    deletedViewModel->onDeletedFilesChanged = reloadAll;
    viewModel->onICloudFilesChanged = bindToScreen(weakSelf, [](HomeVC& self, const Files&) {
        // While searching, the filtered lists span both sections, so the whole table reloads.
        if (self.isSearching()) {
            self.tblViewMp3Files->reloadData();
        } else if (self.iCloudSyncOn()) {
            self.tblViewMp3Files->reloadSections({1}, UITableViewRowAnimation::none);
        }
        self.updateEmptyState();
    });
    viewModel->onDurationMeasured =
        bindToScreen(weakSelf, [](HomeVC& self, const std::string& path) { self.reloadRowsShowing(path); });
    auto showError = bindToScreen(
        weakSelf, [](HomeVC&, const std::string& message) { showTopMostAlert("Error", message); });
    viewModel->onError = showError;
    deletedViewModel->onError = showError;
}

void HomeVC::reloadRowsShowing(const std::string& path) {
    std::vector<IndexPath> rows;
    // Only visible rows are reloaded; a row off screen gets the new text when its cell is next
    // configured.
    for (const auto& indexPath : tblViewMp3Files->indexPathsForVisibleRows()) {
        if (auto file = fileAtIndexPath(indexPath); file && file->path() == path) rows.push_back(indexPath);
    }
    if (!rows.empty()) tblViewMp3Files->reloadRowsAtIndexPaths(rows, UITableViewRowAnimation::none);
}

void HomeVC::reloadFiles() {
    viewModel->loadLocalFiles();
}

void HomeVC::reloadMainData() {
    // Another name for reloadFiles; both do a full local reload.
    reloadFiles();
}

// Must run before the view loads: setupUI reads currentPath in viewDidLoad to pick the trash bar
// buttons, and viewWillAppear reads isDeletedFolder.
void HomeVC::showTrashFolder(const std::string& path) {
    currentPath = path;
    isDeletedFolder = true;
}

void HomeVC::openSetting() {
    auto settings = std::dynamic_pointer_cast<AudioSettingViewController>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier(
            "AudioSettingViewController"));
    auto navigation = navigationController();
    // Returns silently if the storyboard identifier does not give a settings screen or there is no
    // navigation controller to push on.
    if (!settings || !navigation) return;
    // The settings screen reaches back through a weak pointer, so it does not keep this screen
    // alive.
    settings->mdelegate = weakAs<HomeVC>();
    navigation->pushViewController(settings, true);
}

void HomeVC::openOneDrive() {
    cloudLauncher().openOneDrive();
}

void HomeVC::backButtonpressed() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// -- recording --

void HomeVC::goToRecording() {
    ASSERT_MAIN_THREAD();
    // Each of the three permission states is handled; only "granted" opens the screen at once.
    switch (MicrophonePermission::recordPermission()) {
    case AVAudioSessionRecordPermission::granted:
        openRecordingScreen();
        return;
    case AVAudioSessionRecordPermission::undetermined: {
        std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
        // The answer goes through requestMicrophoneAccessResult before the screen is opened or the
        // denied alert shown; the weak pointer stops a closed screen from being used.
        MicrophonePermission::requestRecordPermission([weakSelf](bool granted) {
            requestMicrophoneAccessResult(granted, [weakSelf](bool granted) {
                auto self = weakSelf.lock();
                if (!self) return;
                if (granted) {
                    self->openRecordingScreen();
                } else {
                    showMicrophoneDeniedAlert(self);
                }
            });
        });
        return;
    }
    case AVAudioSessionRecordPermission::denied:
        showMicrophoneDeniedAlert(sharedAs<HomeVC>());
        return;
    }
}

void HomeVC::openRecordingScreen() {
    ASSERT_MAIN_THREAD();
    auto recording = std::dynamic_pointer_cast<RecordingVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("RecordingVC"));
    if (!recording) return;
    // The continuation flag and file must be set before loadViewIfNeeded, since loading starts the
    // recording.
    recording->isContRecord = isContRec;
    if (isContRec) recording->contFileName = contRecfileName;
    recording->delegate = std::weak_ptr<ReloadData>(sharedAs<HomeVC>());
    // The screen starts recording as it loads (a continuation once its file has been read, and the screen
    // shows meanwhile); one that could not start has said why and is not shown.
    recording->loadViewIfNeeded();
    // A screen still stopped after loading could not start, so it is neither pushed nor presented.
    if (recording->recordingState == RecordingState::stopped) return;
    // Phones push onto the navigation stack; other devices present the screen as a form sheet
    // inside its own navigation controller.
    if (isPhone()) {
        if (auto navigation = navigationController()) navigation->pushViewController(recording, true);
        return;
    }
    auto navigation = UINavigationController::initWithRootViewController(recording);
    navigation->modalPresentationStyle = UIModalPresentationStyle::formSheet;
    presentViewController(navigation, true);
}

bool HomeVC::iCloudSyncOn() const {
    // Read from user defaults on each call, so a change of the setting takes effect at the next
    // table query.
    return NSUserDefaults::standardUserDefaults().boolForKey(SettingsKey::iCloudSync);
}

// -- sort --

void HomeVC::setupSortButton() {
    ASSERT_MAIN_THREAD();
    auto item =
        UIBarButtonItem::initWithTitle("", UIImage::systemImageNamed("ellipsis.circle"), makeSortMenu());
    item->tintColor = UIColor::grayColor();
    item->accessibilityIdentifier = "home.sortButton";
    item->accessibilityLabel = NSLocalizedString("Sort and more options");
    navigationItem().setRightBarButtonItem(item);
}

std::shared_ptr<UIMenu> HomeVC::makeSortMenu() {
    struct Choice {
        const char* title;
        const char* image;
        SortCriteria criteria;
    };
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    std::vector<std::shared_ptr<UIMenuElement>> actions;
    for (const auto& choice :
         {Choice{"Name", "textformat", SortCriteria::name}, Choice{"Date", "calendar", SortCriteria::date},
          Choice{"Size", "arrow.up.and.down.text.horizontal", SortCriteria::size}}) {
        const bool inForce = choice.criteria == selectedSortCriteria();
        std::string title = choice.title;
        // Only the criterion in force gets an arrow; e.g. Date ascending reads "Date   ↑ ".
        if (inForce) title += std::string("   ") + (isAscending() ? "\u2191" : "\u2193") + " ";
        // The criterion is copied into a local so the action captures a value, not the loop
        // variable.
        const SortCriteria criteria = choice.criteria;
        auto action = UIAction::actionWithTitle(title, UIImage::systemImageNamed(choice.image), "",
                                                [weakSelf, criteria](UIAction&) {
                                                    if (auto self = weakSelf.lock())
                                                        self->sortOptionSelected(criteria);
                                                });
        action->state = inForce ? UIMenuElementState::on : UIMenuElementState::off;
        actions.push_back(action);
    }
    auto sortMenu =
        UIMenu::menuWithTitle("Sort", nullptr, "", UIMenuOptionsDisplayInline, std::move(actions));
    // The sort choices sit as an inline group inside an outer menu.
    return UIMenu::menuWithChildren({sortMenu});
}

void HomeVC::sortOptionSelected(SortCriteria criteria) {
    ASSERT_MAIN_THREAD();
    // The same order turns round; another one starts ascending.
    const bool ascending = criteria == selectedSortCriteria() ? !isAscending() : true;
    viewModel->setSort(criteria, ascending);
    setupSortButton();
}

// -- search and empty state --

void HomeVC::setupSearchController() {
    // With no results controller, results show in this screen's own table.
    searchController = UISearchController::initWithSearchResultsController(nullptr);
    searchController->searchResultsUpdater = std::weak_ptr<UISearchResultsUpdating>(sharedAs<HomeVC>());
    searchController->obscuresBackgroundDuringPresentation = false;
    searchController->searchBar()->placeholder = NSLocalizedString("Search Files");
    searchController->searchBar()->accessibilityIdentifier = "home.searchBar";
    navigationItem().searchController = searchController;
    // Search presentation stays within this screen's context.
    definesPresentationContext = true;
}

// The model holds the text of the active search: the search bar's text while the controller is active.
bool HomeVC::isSearching() const {
    return viewModel->isSearching();
}

void HomeVC::updateSearchResultsForSearchController(UISearchController& controller) {
    // An inactive controller sends an empty string to clear the search; the text is lowercased
    // before it reaches the model.
    filterFiles(controller.isActive() ? lowercased(controller.searchBar()->text) : "");
}

void HomeVC::filterFiles(const std::string& text) {
    ASSERT_MAIN_THREAD();
    viewModel->setSearchText(text);
}

void HomeVC::updateEmptyState() {
    ASSERT_MAIN_THREAD();
    std::optional<std::pair<std::string, std::string>> emptyState;
    // In the trash only the deleted list counts; the search is not consulted.
    if (isDeletedFolder) {
        if (arrDeletedItem().empty()) emptyState = {noRecordingsTitle, noRecordingsSubtitle};
    } else if (isSearching()) {
        // While searching, the empty message tells that nothing matched, though unfiltered files
        // may exist.
        if (filteredLocalFiles().empty() && filteredICloudFiles().empty())
            emptyState = {"No files found", "Try a different search term."};
    } else if (arrMp3Files().empty() && arrIcloudFiles().empty()) {
        emptyState = {noRecordingsTitle, noRecordingsSubtitle};
    }
    if (emptyState) {
        // The -100 is passed to showEmptyState along with the picture and the two texts.
        showEmptyState(*tblViewMp3Files, UIImage::imageNamed("no_recording"), emptyState->first,
                       emptyState->second, -100);
    } else {
        tblViewMp3Files->backgroundView = nullptr;
        // Rows drawn without separators when files exist.
        tblViewMp3Files->separatorStyle = UITableViewCellSeparatorStyle::none;
    }
}

// -- the row rule --

const HomeVC::Files& HomeVC::filesShownInSection(int section) const {
    // The trash has a single list, whatever the section.
    if (isDeletedFolder) return arrDeletedItem();
    if (isSearching()) return section == 0 ? filteredLocalFiles() : filteredICloudFiles();
    return section == 0 ? arrMp3Files() : arrIcloudFiles();
}

std::shared_ptr<File> HomeVC::fileAtIndexPath(const IndexPath& indexPath) const {
    const auto& files = filesShownInSection(indexPath.section);
    // An index path made stale by a list change, as from a menu or a callback, gives nullptr
    // instead of reading past the end.
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(files.size())) return nullptr;
    return files[static_cast<std::size_t>(indexPath.row)];
}

std::optional<HomeVC::RowFile> HomeVC::rowFileAtIndexPath(const IndexPath& indexPath) const {
    auto file = fileAtIndexPath(indexPath);
    if (!file) return std::nullopt;
    // Any section other than 0 outside the trash counts as the iCloud list.
    const RowList list = isDeletedFolder          ? RowList::trash
                         : indexPath.section == 0 ? RowList::local
                                                  : RowList::iCloud;
    return RowFile{std::move(file), list};
}

bool HomeVC::isStillListed(const RowFile& rowFile) const {
    // Checks the full list, not the filtered one, so a file hidden by the current search still
    // counts as listed.
    const auto& listed = rowFile.list == RowList::trash   ? arrDeletedItem()
                         : rowFile.list == RowList::local ? arrMp3Files()
                                                          : arrIcloudFiles();
    return listsPath(listed, rowFile.file->path());
}

// -- table --

int HomeVC::numberOfSectionsInTableView(UITableView&) {
    // Two sections only outside the trash with sync on; every section-1 reload depends on this
    // same test.
    return !isDeletedFolder && iCloudSyncOn() ? 2 : 1;
}

int HomeVC::numberOfRowsInSection(UITableView&, int section) {
    return static_cast<int>(filesShownInSection(section).size());
}

CGFloat HomeVC::heightForRowAtIndexPath(UITableView&, const IndexPath&) {
    return 60;
}

CGFloat HomeVC::heightForHeaderInSection(UITableView&, int section) {
    // The full list decides, so a search that hides every row keeps its header.
    const auto& fullList = isDeletedFolder                  ? arrDeletedItem()
                           : section != 0 && iCloudSyncOn() ? arrIcloudFiles()
                                                            : arrMp3Files();
    return fullList.empty() ? 0 : 45;
}

std::shared_ptr<UIView> HomeVC::viewForHeaderInSection(UITableView&, int section) {
    const CGRect frame = CGRectMake(15, 20, screenWidth() - 30, 25);
    auto header = std::make_shared<UIView>(frame);
    auto label = std::make_shared<UILabel>(frame);
    if (isDeletedFolder) {
        label->text = "Deleted Recording's";
    } else {
        // Section 1 gets the iCloud title only while sync is on, matching the section count.
        label->text = NSLocalizedString(section != 0 && iCloudSyncOn() ? "iCloud Sync Recording's"
                                                                       : "Local Recording's");
    }
    SharedUtility::formatTheFileNameLabel(*label);
    label->font = UIFont::fontWithName("HelveticaNeue-Light", 16);
    label->textAlignment = NSTextAlignment::left;
    header->addSubview(label);
    return header;
}

std::shared_ptr<UITableViewCell> HomeVC::cellForRowAtIndexPath(UITableView& tableView,
                                                               const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    auto cell = tableView.dequeueReusableCellWithIdentifier("DefaultCell");
    // A cell is made only when none can be reused.
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::subtitle, "DefaultCell");
    cell->backgroundColor = UIColor::clearColor();
    cell->selectionStyle = UITableViewCellSelectionStyle::defaultStyle;
    auto content = cell->contentView();
    content->backgroundColor = UIColor::clearColor();

    const auto file = fileAtIndexPath(indexPath);
    // A stale index path gives a blank cell instead of a crash.
    if (!file) return cell;
    const auto texts = viewModel->rowTexts(*file);
    cell->textLabel()->text = texts.title;
    cell->imageView()->image = iconNameForExtension(file->path());
    cell->detailTextLabel()->text = texts.detail();
    SharedUtility::formatTheFileNameLabel(*cell->textLabel());
    SharedUtility::formatDetailFileName(*cell->detailTextLabel());

    // The labels are hidden from accessibility, and the content view becomes one button element
    // carrying the row's combined label.
    cell->isAccessibilityElement = false;
    cell->textLabel()->isAccessibilityElement = false;
    cell->detailTextLabel()->isAccessibilityElement = false;
    content->isAccessibilityElement = true;
    content->accessibilityTraits = UIAccessibilityTraitButton;
    content->accessibilityLabel = texts.accessibilityLabel();

    // Trash rows have no options button; a reused cell drops the one it had.
    if (isDeletedFolder) {
        cell->accessoryView = nullptr;
        cell->accessibilityElements = {content};
    } else {
        // A reused cell keeps its button, but its menu is rebuilt here because the row's file may
        // differ.
        auto button = std::dynamic_pointer_cast<UIButton>(cell->accessoryView);
        if (!button) {
            button = std::make_shared<UIButton>(UIButtonType::system, CGRectMake(0, 0, 40, 40));
            button->setImage(UIImage::systemImageNamed("ellipsis.circle"), UIControlStateNormal);
            button->tintColor = UIColor::grayColor();
            button->showsMenuAsPrimaryAction = true;
            cell->accessoryView = button;
        }
        button->menu = makeMoreOptionsMenu(indexPath, button);
        button->accessibilityIdentifier =
            "home.cell.more." + std::to_string(indexPath.section) + "." + std::to_string(indexPath.row);
        button->accessibilityLabel = NSLocalizedString("More options");
        button->accessibilityHint = replacingPlaceholder(NSLocalizedString("Options for %@"), texts.title);
        cell->accessibilityElements = {content, button};
    }
    cell->selectedBackgroundView = std::make_shared<UIView>();
    return cell;
}

void HomeVC::willDisplayCell(UITableView&, UITableViewCell& cell, const IndexPath&) {
    cell.backgroundColor = UIColor::systemGray6Color();
    cell.contentView()->backgroundColor = UIColor::systemGray6Color();
}

void HomeVC::setEditing(bool editing, bool animated) {
    UIViewController::setEditing(editing, animated);
    // Multiple selection is allowed only in edit mode.
    tblViewMp3Files->allowsMultipleSelectionDuringEditing = editing;
    tblViewMp3Files->setEditing(editing, animated);
}

bool HomeVC::canEditRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    // Only local rows can be swiped to delete, and none in the trash.
    return !isDeletedFolder && indexPath.section == 0;
}

UITableViewCellEditingStyle HomeVC::editingStyleForRowAtIndexPath(UITableView&, const IndexPath&) {
    return UITableViewCellEditingStyle::deleteStyle;
}

void HomeVC::commitEditingStyle(UITableView&, UITableViewCellEditingStyle style, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    if (style != UITableViewCellEditingStyle::deleteStyle) return;
    // Outside edit mode the selection lists stay empty.
    arrTemp.clear();
    arrTempDeleted.clear();
    const auto file = fileAtIndexPath(indexPath);
    if (!file) return;
    // The model lists the folder again and filters it by the search in force; the table follows.
    viewModel->moveToDeleted({file});
}

void HomeVC::didSelectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    if (isDeletedFolder) {
        // A tap in the trash asks whether to restore the file.
        trash_->confirmRestore(indexPath);
        return;
    }
    if (iCloudSyncOn() && indexPath.section == 1 && tableView.isEditing()) {
        // iCloud rows are not selected for file operations.
        tableView.deselectRowAtIndexPath(indexPath, true);
        return;
    }
    const auto file = fileAtIndexPath(indexPath);
    if (!file) return;
    if (tableView.isEditing()) {
        // A selection is recorded twice: arrTemp gets a new File at the documents path by name,
        // arrTempDeleted the listed file itself; e.g. "take1.mp3" adds "<documents>/take1.mp3" to
        // arrTemp.
        currentPath = documentsPath();
        arrTemp.push_back(
            std::make_shared<File>(URL::fileURLWithPath(currentPath + "/" + file->nameWithExtension())));
        arrTempDeleted.push_back(file);
        // Any selection enables the edit bar's buttons.
        setFileOperationButtonsEnabled(true);
        return;
    }

    // The section's list is copied and handed to the player with the row index, so the player can
    // step through the neighbouring files.
    const auto records = filesShownInSection(indexPath.section);
    // Section 1 files are looked up in the iCloud folder, all others in documents.
    currentPath = indexPath.section == 1 ? iCloudFolderPath() : documentsPath();
    const std::string extension =
        lowercased(pathExtension(stringByAppendingPathComponent(currentPath, file->nameWithExtension())));
    if (std::find(playableExtensions.begin(), playableExtensions.end(), extension) !=
        playableExtensions.end()) {
        auto player = std::dynamic_pointer_cast<PlayerViewController>(
            UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier(
                "PlayerViewController"));
        if (!player) return;
        player->setRecords(records);
        player->setCurrentIndex(indexPath.row);
        if (isPhone()) {
            if (auto navigation = navigationController()) navigation->pushViewController(player, true);
        } else {
            auto navigation = UINavigationController::initWithRootViewController(player);
            navigation->modalPresentationStyle = UIModalPresentationStyle::formSheet;
            // The sheet cannot be swiped away, and its first gesture recognizer is disabled once
            // it is shown.
            navigation->modalInPresentation = true;
            std::weak_ptr<UINavigationController> presented = navigation;
            presentViewController(navigation, true, [presented] {
                auto shown = presented.lock();
                if (!shown) return;
                const auto& recognizers = shown->view()->gestureRecognizers();
                if (!recognizers.empty()) recognizers.front()->enabled = false;
            });
        }
    } else {
        // Files outside the playable extensions only get an alert.
        auto alert = UIAlertController::alertControllerWithTitle(
            NSLocalizedString("Quorvane"), NSLocalizedString("openAudioFile"), UIAlertControllerStyle::alert);
        alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle));
        presentViewController(alert, true);
    }
    // The tap leaves no row selected outside edit mode.
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void HomeVC::didDeselectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    // Outside edit mode there is no selection to undo.
    if (!tableView.isEditing()) return;
    if (iCloudSyncOn() && indexPath.section == 1) return;
    const auto file = fileAtIndexPath(indexPath);
    if (!file) return;
    // Undoes didSelectRowAtIndexPath: arrTemp is matched by the rebuilt documents path,
    // arrTempDeleted by the listed path.
    const std::string localPath = stringByAppendingPathComponent(documentsPath(), file->nameWithExtension());
    eraseFirst(arrTemp, [&localPath](const auto& selected) { return selected->path() == localPath; });
    eraseFirst(arrTempDeleted, [&file](const auto& selected) { return selected->path() == file->path(); });
    // The buttons turn off as soon as either list is empty.
    if (arrTemp.empty() || arrTempDeleted.empty()) setFileOperationButtonsEnabled(false);
}

void HomeVC::setFileOperationButtonsEnabled(bool enabled) {
    // Only buttons two levels down, inside each group of the edit bar, are reached.
    for (const auto& group : fileOperationView->subviews()) {
        for (const auto& subview : group->subviews()) {
            if (auto button = std::dynamic_pointer_cast<UIButton>(subview)) button->enabled = enabled;
        }
    }
}

// -- the row's options --

std::shared_ptr<UIMenu> HomeVC::makeMoreOptionsMenu(const IndexPath& indexPath,
                                                    std::shared_ptr<UIView> sourceView) {
    ASSERT_MAIN_THREAD();
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    std::weak_ptr<UIView> weakSource = sourceView;
    // The menu acts on the file its row stands for now, also once the lists have moved on.
    const auto rowFile = rowFileAtIndexPath(indexPath);

    auto continueRecording = UIAction::actionWithTitle(
        "Continue Rec", UIImage::systemImageNamed("arrow.trianglehead.clockwise"), "",
        [weakSelf, rowFile](UIAction&) {
            auto self = weakSelf.lock();
            // Stops if the row's file has left its list since the menu was built.
            if (!self || !rowFile || !self->isStillListed(*rowFile)) return;
            // Only an MP3 file takes a further MP3 stream that players read on.
            if (!RecordingViewModel::isContinuable(rowFile->file->path())) {
                showTopMostAlert(NSLocalizedString("Error"), NSLocalizedString("OnlyMp3CanBeContinued"));
                return;
            }
            // openRecordingScreen reads these through goToRecording, so they must be set first.
            self->isContRec = true;
            self->contRecfileName = rowFile->file->path();
            self->goToRecording();
        });
    auto openIn = UIAction::actionWithTitle("Open In", UIImage::systemImageNamed("square.and.arrow.up"), "",
                                            [weakSelf, indexPath, rowFile, weakSource](UIAction&) {
                                                if (auto self = weakSelf.lock(); self && rowFile)
                                                    self->share_->openIn(indexPath, *rowFile, weakSource);
                                            });
    auto rename = UIAction::actionWithTitle("Rename", UIImage::systemImageNamed("pencil"), "",
                                            [weakSelf, rowFile](UIAction&) {
                                                if (auto self = weakSelf.lock(); self && rowFile)
                                                    self->rename_->presentRenameAlert(*rowFile);
                                            });
    auto remove =
        UIAction::actionWithTitle("Delete", UIImage::systemImageNamed("trash"), "",
                                  [weakSelf, indexPath, rowFile, weakSource](UIAction&) {
                                      auto self = weakSelf.lock();
                                      if (!self || !rowFile) return;
                                      // The source view is taken at tap time and may be gone by
                                      // then.
                                      self->trash_->presentDeleteSheet(indexPath, rowFile, weakSource.lock());
                                  });
    // Shown in the destructive style.
    remove->attributes = UIMenuElementAttributesDestructive;
    return UIMenu::menuWithTitle("More Options", nullptr, "", 0, {continueRecording, openIn, rename, remove});
}

void HomeVC::confirmMoveToDeleted(std::optional<IndexPath> indexPath, std::shared_ptr<UIView> sourceView) {
    // No index path means the edit-mode selection, and then no row file is passed.
    trash_->presentDeleteSheet(indexPath, indexPath ? rowFileAtIndexPath(*indexPath) : std::nullopt,
                               std::move(sourceView));
}

void HomeVC::renameFile(const std::string& newName, const RowFile& rowFile) {
    rename_->renameFile(newName, rowFile);
}

void HomeVC::deleteSelectedFiles() {
    trash_->deleteSelectedFiles();
}

void HomeVC::deleteAllFile() {
    trash_->deleteAllFile();
}

// -- edit mode and file operations --

void HomeVC::editing() {
    ASSERT_MAIN_THREAD();
    // Entering edit mode needs at least one file; leaving it is always allowed.
    if (!tblViewMp3Files->isEditing() && arrMp3Files().empty() && arrIcloudFiles().empty()) {
        showTopMostAlert("No Recordings", "There are no recordings to edit.");
        return;
    }
    // The selection is cleared both on entering and on leaving.
    arrTemp.clear();
    arrTempDeleted.clear();
    if (tblViewMp3Files->isEditing()) {
        setEditing(false, true);
        // Removes the Done button, then puts the sort button back.
        navigationItem().setRightBarButtonItem(nullptr);
        setupSortButton();
        hideEditView();
        return;
    }
    // The buttons stay off until a row is selected.
    setFileOperationButtonsEnabled(false);
    setEditing(true, true);
    auto done = UIBarButtonItem::initWithTitle(NSLocalizedString("Done"), UIBarButtonItemStyle::done,
                                               sharedAs<HomeVC>(), &HomeVC::editing, "editing:");
    done->tintColor = initWithHex("c8252c");
    done->accessibilityIdentifier = "home.doneButton";
    navigationItem().setRightBarButtonItem(done);
    slideEditViewIn();
}

void HomeVC::slideEditViewIn() {
    const CGFloat width = screenWidth();
    view()->addSubview(fileOperationView);
    const CGRect barFrame = recordingView->frame();
    // The edit bar starts one screen width to the left at the recording bar's height; with width
    // 390 it moves from x -390 to 0 while the recording bar moves from 0 to 390.
    fileOperationView->setFrame(
        CGRectMake(-width, barFrame.origin.y, width, fileOperationView->frame().size.height));
    auto operations = fileOperationView;
    auto recording = recordingView;
    UIView::animateWithDuration(0.2, [operations, recording, width] {
        const CGRect operationsFrame = operations->frame();
        operations->setFrame(CGRectMake(0, operationsFrame.origin.y, width, operationsFrame.size.height));
        const CGRect recordingFrame = recording->frame();
        recording->setFrame(CGRectMake(width, recordingFrame.origin.y, recordingFrame.size.width,
                                       recordingFrame.size.height));
    });
}

void HomeVC::hideEditView() {
    ASSERT_MAIN_THREAD();
    const CGFloat width = screenWidth();
    auto operations = fileOperationView;
    auto recording = recordingView;
    // The reverse slide: the edit bar back to -width, the recording bar back to x 0.
    UIView::animateWithDuration(0.2, [operations, recording, width] {
        const CGRect operationsFrame = operations->frame();
        operations->setFrame(CGRectMake(-width, operationsFrame.origin.y, operationsFrame.size.width,
                                        operationsFrame.size.height));
        const CGRect recordingFrame = recording->frame();
        recording->setFrame(
            CGRectMake(0, recordingFrame.origin.y, recordingFrame.size.width, recordingFrame.size.height));
    });
}

void HomeVC::sideDeleteRecording(std::shared_ptr<UIControl> sender) {
    // No index path: the sheet acts on the edit-mode selection.
    confirmMoveToDeleted(std::nullopt, std::move(sender));
}

void HomeVC::mailSelectedFiles() {
    mail_->mailSelectedFiles();
}

void HomeVC::mailComposeControllerDidFinishWithResult(MFMailComposeViewController& controller,
                                                      MFMailComposeResult result,
                                                      const std::optional<Error>&) {
    mail_->didFinish(controller, result);
}

void HomeVC::shareFiles(const URL& url, const std::shared_ptr<UIView>& sourceView) {
    share_->shareFiles(url, sourceView);
}

void HomeVC::scheduleTrackingRequest() {
    // Scheduling is left to a HomeTrackingPrompt made for this call.
    HomeTrackingPrompt().schedule();
}

// -- the cloud sheet and the hand-over --

void HomeVC::cloudUploadButtonClicked(std::shared_ptr<UIControl> sender) {
    cloudSheet_->cloudUploadButtonClicked(sender);
}

void HomeVC::downloadFromCloud(std::shared_ptr<UIControl> sender) {
    cloudSheet_->downloadFromCloud(sender);
}

void HomeVC::cloudButtonClicked(const std::shared_ptr<UIButton>& sender) {
    cloudSheet_->cloudButtonClicked(sender);
}

CloudLauncher HomeVC::cloudLauncher() {
    return cloudSheet_->cloudLauncher();
}

void HomeVC::openBox() {
    cloudLauncher().openBox();
}

bool HomeVC::authorizeDropboxIfNeeded() {
    return cloudLauncher().authorizeDropboxIfNeeded();
}

void HomeVC::uploadToDropbox() {
    // Upload and download open Dropbox the same way, pushed.
    cloudLauncher().openDropbox(CloudLauncher::Showing::pushed);
}

void HomeVC::downloadFromDropbox() {
    cloudLauncher().openDropbox(CloudLauncher::Showing::pushed);
}

void HomeVC::openGoogleDrive() {
    cloudLauncher().openGoogleDrive();
}

void HomeVC::uploadToSugarSync() {
    cloudLauncher().openSugarSync(UIModalPresentationStyle::fullScreen);
}

void HomeVC::browseSugarSync() {
    // Browsing opens the same full-screen SugarSync launch as uploading.
    uploadToSugarSync();
}

// -- the document picker --

void HomeVC::downloadToCloud() {
    documentPicker_->downloadToCloud();
}

void HomeVC::documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController& controller,
                                                  const std::vector<URL>& urls) {
    documentPicker_->didPickDocuments(controller, urls);
}

void HomeVC::documentPickerWasCancelled(UIDocumentPickerViewController&) {
    documentPicker_->wasCancelled();
}

void HomeVC::importPickedDocument(UIDocumentPickerViewController& controller, const std::vector<URL>& urls) {
    documentPicker_->importPickedDocument(controller, urls);
}

void HomeVC::saveImportedData(const Data& data, const std::string& name) {
    documentPicker_->saveImportedData(data, name);
}

void HomeVC::exportToFiles() {
    documentPicker_->exportToFiles();
}

// -- the iCloud mirror --

void HomeVC::refreshCloudList() {
    iCloudMirror_->refreshCloudList();
}

void HomeVC::fetchICloudDocuments(const std::vector<URL>& files) {
    iCloudMirror_->fetchICloudDocuments(files);
}

void HomeVC::writeICloudMirrorFile(const std::optional<ICloudDocument>& document,
                                   const std::optional<Data>& data, const std::optional<Error>& error) {
    iCloudMirror_->writeICloudMirrorFile(document, data, error);
}

void HomeVC::iCloudDidFinishInitializing(const std::string&, const URL&) {
    iCloudMirror_->didFinishInitializing();
}

void HomeVC::iCloudAvailabilityDidChange(bool available, const std::string&, const URL&) {
    // Only the availability flag reaches the mirror helper's alert.
    showICloudUnavailableAlert(available);
}

void HomeVC::iCloudFilesDidChange(const std::vector<URL>&, const std::vector<std::string>&) {
    // The changed URLs and names are dropped; the mirror helper schedules the reload.
    scheduleICloudReload();
}

void HomeVC::showICloudUnavailableAlert(bool available) {
    iCloudMirror_->showICloudUnavailableAlert(available);
}

void HomeVC::scheduleICloudReload() {
    iCloudMirror_->scheduleICloudReload();
}

void HomeVC::reloadICloudSection() {
    // Section 1 exists only outside the trash with sync on; reloading it otherwise would name a
    // missing section.
    if (isDeletedFolder || !iCloudSyncOn()) return;
    tblViewMp3Files->reloadSections({1}, UITableViewRowAnimation::none);
}

void HomeVC::iCloudDeleteCompleted(const std::optional<Error>& error) {
    iCloudMirror_->iCloudDeleteCompleted(error);
}
