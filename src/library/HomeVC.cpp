#include "library/HomeVC.h"

#include "shared/AppServices.h"
#include "shared/DocumentsLayout.h"
#include "shared/AlertExtensions.h"
#include "shared/FileIcons.h"
#include "shared/LandDownload.h"
#include "shared/Globals.h"
#include "shared/PermissionExtensions.h"
#include "shared/StringExtensions.h"
#include "shared/SharedUtility.h"
#include "shared/TableEmptyState.h"
#include "shared/TextFieldExtensions.h"
#include "shared/UIColorExtensions.h"
#include "shared/ViewControllerExtensions.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/MicrophonePermission.h"
#include "platform/uikit/BindToScreen.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "library/CloudSheetVC.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/kits/ICloud.h"
#include "platform/system/ATTrackingManager.h"
#include "platform/system/UIActivityViewController.h"
#include "platform/uikit/UIApplication.h"
#include "player/PlayerViewController.h"
#include "recording/RecordingVC.h"
#include "recording/RecordingViewModel.h"
#include "settings/AudioSettingViewController.h"
#include "shared/SettingsKeys.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

const std::vector<std::string> playableExtensions = {"m4a", "wav", "mp3", "mp4", "caf", "aac"};
const std::string noRecordingsTitle = "No Recordings Yet";
const std::string noRecordingsSubtitle = "Tap the record button to create your first audio file.";

std::string replacingPlaceholder(std::string format, const std::string& value) {
    if (const auto at = format.find("%@"); at != std::string::npos) format.replace(at, 2, value);
    return format;
}

// The first button, depth first, that sends the action to the target when touched up inside.
std::shared_ptr<UIButton> firstButtonSending(const UIView& view, const void* target, const std::string& action) {
    for (const auto& subview : view.subviews()) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(subview)) {
            const auto actions = button->actionsForTarget(target, UIControlEventTouchUpInside);
            if (std::find(actions.begin(), actions.end(), action) != actions.end()) return button;
        }
        if (auto found = firstButtonSending(*subview, target, action)) return found;
    }
    return nullptr;
}

// Names the lists would hide (hidden ones, the special folders), names that leave the folder, and names
// with control characters are no recording names.
bool isValidRecordingName(const std::string& name) {
    if (name.find_first_of("/\\:?\"<>|") != std::string::npos) return false;
    if (name == "." || name == ".." || name.front() == '.' || name == "ICloud" || name == "Deleted") return false;
    return std::none_of(name.begin(), name.end(), [](char character) {
        const auto byte = static_cast<unsigned char>(character);
        return byte < 0x20 || byte == 0x7f;
    });
}

template <class Predicate> void eraseFirst(std::vector<std::shared_ptr<File>>& files, Predicate predicate) {
    if (auto found = std::find_if(files.begin(), files.end(), predicate); found != files.end()) files.erase(found);
}

bool listsPath(const std::vector<std::shared_ptr<File>>& files, const std::string& path) {
    return std::any_of(files.begin(), files.end(), [&path](const auto& file) { return file->path() == path; });
}

} // namespace

HomeVC::HomeVC()
    : currentPath(documentsPath()), refreshControl(std::make_shared<UIRefreshControl>()),
      viewModel(std::make_shared<HomeViewModel>()), deletedViewModel(std::make_shared<DeletedFilesViewModel>()) {}

HomeVC::~HomeVC() {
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
    listedAsItLoaded_ = true;
    observeLandedDownloads();
    scheduleTrackingRequest();
}

void HomeVC::observeLandedDownloads() {
    if (landedDownloadsObserver_) return;
    // A download lands on the thread that fetched it; the list changes on the main thread.
    landedDownloadsObserver_ = NSNotificationCenter::defaultCenter().addObserverForName(
        DownloadDidLandNotification, nullptr, nullptr,
        [weakSelf = weakAs<HomeVC>()](const NSNotification& note) {
            const auto path = note.userInfo.find("path");
            if (path == note.userInfo.end() || !path->is_string()) return;
            DispatchQueue::main().async([weakSelf, landed = path->get<std::string>()] {
                if (auto self = weakSelf.lock()) self->showLandedDownload(landed);
            });
        });
}

void HomeVC::showLandedDownload(const std::string& path) {
    ASSERT_MAIN_THREAD();
    if (isDeletedFolder) return;
    const std::string folder = stringByDeletingLastPathComponent(path);
    if (folder == documentsPath()) viewModel->loadLocalFiles();
    if (folder == iCloudFolderPath() && iCloudSyncOn()) viewModel->loadICloudFiles();
}

void HomeVC::viewWillAppear(bool animated) {
    ASSERT_MAIN_THREAD();
    UIViewController::viewWillAppear(animated);
    const bool firstAppearanceRightAfterLoading = std::exchange(listedAsItLoaded_, false);
    isContRec = false;
    if (isDeletedFolder) {
        setTitle("Deleted");
        recordingView->hidden = true;
        deletedViewModel->loadDeletedFiles();
    } else {
        setTitle(NSLocalizedString("Mp3Files"));
        tblViewMp3Files->contentInset = UIEdgeInsetsMake(0, 0, 70, 0);
        if (firstAppearanceRightAfterLoading) {
            viewModel->reloadLocalFilesIfFolderChanged();
        } else {
            viewModel->loadLocalFiles();
        }
        if (iCloudSyncOn()) {
            // The mirror folder as it stands, then as iCloud has it.
            viewModel->loadICloudFiles();
            setUpICloudMirror();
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
    selectedIndexPath.reset();

    if (auto navigation = navigationController()) SharedUtility::setNavigationBar(*navigation);
    auto settingsItem = UIBarButtonItem::initWithImage(UIImage::imageNamed("setting_icon"), UIBarButtonItemStyle::plain,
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
    if (auto recordButton = firstButtonSending(*recordingView, UIControl::identityOf(this), "goToRecording:")) {
        recordButton->accessibilityIdentifier = "home.recordButton";
        recordButton->accessibilityLabel = NSLocalizedString("Record");
        recordButton->accessibilityHint = NSLocalizedString("Starts a new recording");
    }

    if (currentPath.empty()) currentPath = documentsPath();
    if (currentPath.find(deletedFolderPath()) == std::string::npos) return;
    navigationItem().setLeftBarButtonItem(UIBarButtonItem::initWithImage(
        UIImage::imageNamed("back_nav"), UIBarButtonItemStyle::plain, sharedAs<HomeVC>(), &HomeVC::backButtonpressed,
        "backButtonpressed"));
    if (auto names = NSFileManager::defaultManager().contentsOfDirectoryAtPath(deletedFolderPath())) {
        deleteAllButton = UIBarButtonItem::initWithTitle("Empty", UIBarButtonItemStyle::plain, sharedAs<HomeVC>(),
                                                         &HomeVC::deleteAllFile, "deleteAllFile");
        deleteAllButton->enabled = !names->empty();
        navigationItem().setRightBarButtonItem(deleteAllButton);
    }
}

void HomeVC::bindViewModels() {
    // The models report on the main thread; each binding renders what the models now hold.
    const std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    auto reloadAll = bindToScreen(weakSelf, [](HomeVC& self, const auto&...) {
        self.tblViewMp3Files->reloadData();
        self.updateEmptyState();
    });
    viewModel->onLocalFilesChanged = reloadAll;
    viewModel->onSearchResultsChanged = reloadAll;
    deletedViewModel->onDeletedFilesChanged = reloadAll;
    viewModel->onICloudFilesChanged = bindToScreen(weakSelf, [](HomeVC& self, const Files&) {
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
    for (const auto& indexPath : tblViewMp3Files->indexPathsForVisibleRows()) {
        if (auto file = fileAtIndexPath(indexPath); file && file->path() == path) rows.push_back(indexPath);
    }
    if (!rows.empty()) tblViewMp3Files->reloadRowsAtIndexPaths(rows, UITableViewRowAnimation::none);
}

void HomeVC::reloadFiles() { viewModel->loadLocalFiles(); }

void HomeVC::reloadMainData() { reloadFiles(); }

void HomeVC::showTrashFolder(const std::string& path) {
    currentPath = path;
    isDeletedFolder = true;
}

void HomeVC::openSetting() {
    auto settings = std::dynamic_pointer_cast<AudioSettingViewController>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("AudioSettingViewController"));
    auto navigation = navigationController();
    if (!settings || !navigation) return;
    settings->mdelegate = weakAs<HomeVC>();
    navigation->pushViewController(settings, true);
}

void HomeVC::openOneDrive() { cloudLauncher().openOneDrive(); }

void HomeVC::backButtonpressed() {
    if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// -- recording --

void HomeVC::goToRecording() {
    ASSERT_MAIN_THREAD();
    switch (MicrophonePermission::recordPermission()) {
    case AVAudioSessionRecordPermission::granted:
        openRecordingScreen();
        return;
    case AVAudioSessionRecordPermission::undetermined: {
        std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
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
    recording->isContRecord = isContRec;
    if (isContRec) recording->contFileName = contRecfileName;
    recording->delegate = std::weak_ptr<ReloadData>(sharedAs<HomeVC>());
    // The screen starts recording as it loads; one that could not start has said why and is not shown.
    recording->loadViewIfNeeded();
    if (recording->recordingState != RecordingState::recording) return;
    if (isPhone()) {
        if (auto navigation = navigationController()) navigation->pushViewController(recording, true);
        return;
    }
    auto navigation = UINavigationController::initWithRootViewController(recording);
    navigation->modalPresentationStyle = UIModalPresentationStyle::formSheet;
    presentViewController(navigation, true);
}

bool HomeVC::iCloudSyncOn() const { return NSUserDefaults::standardUserDefaults().boolForKey(SettingsKey::iCloudSync); }

// -- sort --

void HomeVC::setupSortButton() {
    ASSERT_MAIN_THREAD();
    auto item = UIBarButtonItem::initWithTitle("", UIImage::systemImageNamed("ellipsis.circle"), makeSortMenu());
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
    for (const auto& choice : {Choice{"Name", "textformat", SortCriteria::name}, Choice{"Date", "calendar", SortCriteria::date},
                               Choice{"Size", "arrow.up.and.down.text.horizontal", SortCriteria::size}}) {
        const bool inForce = choice.criteria == selectedSortCriteria();
        std::string title = choice.title;
        if (inForce) title += std::string("   ") + (isAscending() ? "\u2191" : "\u2193") + " ";
        const SortCriteria criteria = choice.criteria;
        auto action = UIAction::actionWithTitle(title, UIImage::systemImageNamed(choice.image), "",
                                                [weakSelf, criteria](UIAction&) {
                                                    if (auto self = weakSelf.lock()) self->sortOptionSelected(criteria);
                                                });
        action->state = inForce ? UIMenuElementState::on : UIMenuElementState::off;
        actions.push_back(action);
    }
    auto sortMenu = UIMenu::menuWithTitle("Sort", nullptr, "", UIMenuOptionsDisplayInline, std::move(actions));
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
    searchController = UISearchController::initWithSearchResultsController(nullptr);
    searchController->searchResultsUpdater = std::weak_ptr<UISearchResultsUpdating>(sharedAs<HomeVC>());
    searchController->obscuresBackgroundDuringPresentation = false;
    searchController->searchBar()->placeholder = NSLocalizedString("Search Files");
    searchController->searchBar()->accessibilityIdentifier = "home.searchBar";
    navigationItem().searchController = searchController;
    definesPresentationContext = true;
}

// The model holds the text of the active search: the search bar's text while the controller is active.
bool HomeVC::isSearching() const { return viewModel->isSearching(); }

void HomeVC::updateSearchResultsForSearchController(UISearchController& controller) {
    filterFiles(controller.isActive() ? lowercased(controller.searchBar()->text) : "");
}

void HomeVC::filterFiles(const std::string& text) {
    ASSERT_MAIN_THREAD();
    viewModel->setSearchText(text);
}

void HomeVC::updateEmptyState() {
    ASSERT_MAIN_THREAD();
    std::optional<std::pair<std::string, std::string>> emptyState;
    if (isDeletedFolder) {
        if (arrDeletedItem().empty()) emptyState = {noRecordingsTitle, noRecordingsSubtitle};
    } else if (isSearching()) {
        if (filteredLocalFiles().empty() && filteredICloudFiles().empty())
            emptyState = {"No files found", "Try a different search term."};
    } else if (arrMp3Files().empty() && arrIcloudFiles().empty()) {
        emptyState = {noRecordingsTitle, noRecordingsSubtitle};
    }
    if (emptyState) {
        showEmptyState(*tblViewMp3Files, UIImage::imageNamed("no_recording"), emptyState->first, emptyState->second, -100);
    } else {
        tblViewMp3Files->backgroundView = nullptr;
        tblViewMp3Files->separatorStyle = UITableViewCellSeparatorStyle::none;
    }
}

// -- the row rule --

const HomeVC::Files& HomeVC::filesShownInSection(int section) const {
    if (isDeletedFolder) return arrDeletedItem();
    if (isSearching()) return section == 0 ? filteredLocalFiles() : filteredICloudFiles();
    return section == 0 ? arrMp3Files() : arrIcloudFiles();
}

std::shared_ptr<File> HomeVC::fileAtIndexPath(const IndexPath& indexPath) const {
    const auto& files = filesShownInSection(indexPath.section);
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(files.size())) return nullptr;
    return files[static_cast<std::size_t>(indexPath.row)];
}

std::optional<HomeVC::RowFile> HomeVC::rowFileAtIndexPath(const IndexPath& indexPath) const {
    auto file = fileAtIndexPath(indexPath);
    if (!file) return std::nullopt;
    const RowList list = isDeletedFolder ? RowList::trash : indexPath.section == 0 ? RowList::local : RowList::iCloud;
    return RowFile{std::move(file), list};
}

bool HomeVC::isStillListed(const RowFile& rowFile) const {
    const auto& listed = rowFile.list == RowList::trash   ? arrDeletedItem()
                         : rowFile.list == RowList::local ? arrMp3Files()
                                                          : arrIcloudFiles();
    return listsPath(listed, rowFile.file->path());
}

// -- table --

int HomeVC::numberOfSectionsInTableView(UITableView&) { return !isDeletedFolder && iCloudSyncOn() ? 2 : 1; }

int HomeVC::numberOfRowsInSection(UITableView&, int section) {
    return static_cast<int>(filesShownInSection(section).size());
}

CGFloat HomeVC::heightForRowAtIndexPath(UITableView&, const IndexPath&) { return 60; }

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
        label->text = NSLocalizedString(section != 0 && iCloudSyncOn() ? "iCloud Sync Recording's" : "Local Recording's");
    }
    SharedUtility::formatTheFileNameLabel(*label);
    label->font = UIFont::fontWithName("HelveticaNeue-Light", 16);
    label->textAlignment = NSTextAlignment::left;
    header->addSubview(label);
    return header;
}

std::shared_ptr<UITableViewCell> HomeVC::cellForRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    auto cell = tableView.dequeueReusableCellWithIdentifier("DefaultCell");
    if (!cell) cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::subtitle, "DefaultCell");
    cell->backgroundColor = UIColor::clearColor();
    cell->selectionStyle = UITableViewCellSelectionStyle::defaultStyle;
    auto content = cell->contentView();
    content->backgroundColor = UIColor::clearColor();

    const auto file = fileAtIndexPath(indexPath);
    if (!file) return cell;
    const auto texts = viewModel->rowTexts(*file);
    cell->textLabel()->text = texts.title;
    cell->imageView()->image = iconNameForExtension(file->path());
    cell->detailTextLabel()->text = texts.detail();
    SharedUtility::formatTheFileNameLabel(*cell->textLabel());
    SharedUtility::formatDetailFileName(*cell->detailTextLabel());

    cell->isAccessibilityElement = false;
    cell->textLabel()->isAccessibilityElement = false;
    cell->detailTextLabel()->isAccessibilityElement = false;
    content->isAccessibilityElement = true;
    content->accessibilityTraits = UIAccessibilityTraitButton;
    content->accessibilityLabel = texts.accessibilityLabel();

    if (isDeletedFolder) {
        cell->accessoryView = nullptr;
        cell->accessibilityElements = {content};
    } else {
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
    tblViewMp3Files->allowsMultipleSelectionDuringEditing = editing;
    tblViewMp3Files->setEditing(editing, animated);
}

bool HomeVC::canEditRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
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
        confirmRestore(indexPath);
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
        currentPath = documentsPath();
        arrTemp.push_back(std::make_shared<File>(URL::fileURLWithPath(currentPath + "/" + file->nameWithExtension())));
        arrTempDeleted.push_back(file);
        setFileOperationButtonsEnabled(true);
        return;
    }

    const auto records = filesShownInSection(indexPath.section);
    currentPath = indexPath.section == 1 ? iCloudFolderPath() : documentsPath();
    const std::string extension = lowercased(pathExtension(stringByAppendingPathComponent(currentPath, file->nameWithExtension())));
    if (std::find(playableExtensions.begin(), playableExtensions.end(), extension) != playableExtensions.end()) {
        auto player = std::dynamic_pointer_cast<PlayerViewController>(
            UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("PlayerViewController"));
        if (!player) return;
        player->setRecords(records);
        player->setCurrentIndex(indexPath.row);
        if (isPhone()) {
            if (auto navigation = navigationController()) navigation->pushViewController(player, true);
        } else {
            auto navigation = UINavigationController::initWithRootViewController(player);
            navigation->modalPresentationStyle = UIModalPresentationStyle::formSheet;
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
        auto alert = UIAlertController::alertControllerWithTitle(NSLocalizedString("Quorvane"),
                                                                 NSLocalizedString("openAudioFile"),
                                                                 UIAlertControllerStyle::alert);
        alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle));
        presentViewController(alert, true);
    }
    tableView.deselectRowAtIndexPath(indexPath, true);
}

void HomeVC::didDeselectRowAtIndexPath(UITableView& tableView, const IndexPath& indexPath) {
    ASSERT_MAIN_THREAD();
    if (!tableView.isEditing()) return;
    if (iCloudSyncOn() && indexPath.section == 1) return;
    const auto file = fileAtIndexPath(indexPath);
    if (!file) return;
    const std::string localPath = stringByAppendingPathComponent(documentsPath(), file->nameWithExtension());
    eraseFirst(arrTemp, [&localPath](const auto& selected) { return selected->path() == localPath; });
    eraseFirst(arrTempDeleted, [&file](const auto& selected) { return selected->path() == file->path(); });
    if (arrTemp.empty() || arrTempDeleted.empty()) setFileOperationButtonsEnabled(false);
}

void HomeVC::setFileOperationButtonsEnabled(bool enabled) {
    for (const auto& group : fileOperationView->subviews()) {
        for (const auto& subview : group->subviews()) {
            if (auto button = std::dynamic_pointer_cast<UIButton>(subview)) button->enabled = enabled;
        }
    }
}

void HomeVC::confirmRestore(const IndexPath& indexPath) {
    const auto rowFile = rowFileAtIndexPath(indexPath);
    if (!rowFile) return;
    auto sheet = UIAlertController::alertControllerWithTitle("Are you sure you want to move this file to Local Recording's?",
                                                             std::nullopt, UIAlertControllerStyle::actionSheet);
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    sheet->addAction(UIAlertAction::actionWithTitle("Move File", UIAlertActionStyle::destructive, [weakSelf, rowFile](UIAlertAction&) {
        auto self = weakSelf.lock();
        if (!self) return;
        // The file the sheet was opened for, wherever the trash list has put it since.
        const auto& trash = self->arrDeletedItem();
        const auto found = std::find_if(trash.begin(), trash.end(),
                                        [&rowFile](const auto& file) { return file->path() == rowFile->file->path(); });
        if (found == trash.end()) return;
        // The trash list's File is never the one appended on deletion, which names the recording's old place.
        if (auto delegate = appServices()) {
            const auto name = rowFile->file->nameWithExtension();
            eraseFirst(delegate->deletedItems(), [&name](const auto& deleted) { return deleted->nameWithExtension() == name; });
        }
        self->deletedViewModel->restoreFile(static_cast<std::size_t>(found - trash.begin()));
    }));
    sheet->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    if (!isPhone()) {
        if (auto popover = sheet->popoverPresentationController()) {
            popover->sourceView = view();
            popover->sourceRect = tblViewMp3Files->bounds();
            popover->permittedArrowDirections = 0;
        }
    }
    presentViewController(sheet, true);
}

// -- the row's options --

std::shared_ptr<UIMenu> HomeVC::makeMoreOptionsMenu(const IndexPath& indexPath, std::shared_ptr<UIView> sourceView) {
    ASSERT_MAIN_THREAD();
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    std::weak_ptr<UIView> weakSource = sourceView;
    // The menu acts on the file its row stands for now, also once the lists have moved on.
    const auto rowFile = rowFileAtIndexPath(indexPath);

    auto continueRecording = UIAction::actionWithTitle(
        "Continue Rec", UIImage::systemImageNamed("arrow.trianglehead.clockwise"), "", [weakSelf, rowFile](UIAction&) {
            auto self = weakSelf.lock();
            if (!self || !rowFile || !self->isStillListed(*rowFile)) return;
            // Only an MP3 file takes a further MP3 stream that players read on.
            if (!RecordingViewModel::isContinuable(rowFile->file->path())) {
                showTopMostAlert(NSLocalizedString("Error"), NSLocalizedString("OnlyMp3CanBeContinued"));
                return;
            }
            self->isContRec = true;
            self->contRecfileName = rowFile->file->path();
            self->goToRecording();
        });
    auto openIn = UIAction::actionWithTitle(
        "Open In", UIImage::systemImageNamed("square.and.arrow.up"), "", [weakSelf, indexPath, rowFile, weakSource](UIAction&) {
            auto self = weakSelf.lock();
            if (!self || !rowFile || !self->tblViewMp3Files->cellForRowAtIndexPath(indexPath)) return;
            const std::string path = rowFile->file->path();
            if (!NSFileManager::defaultManager().fileExistsAtPath(path)) {
                consoleLog("File does not exist");
                return;
            }
            const URL url = URL::fileURLWithPath(path);
            self->documentController = UIDocumentInteractionController::interactionControllerWithURL(url);
            DispatchQueue::main().async([weakSelf, url, weakSource] {
                if (auto home = weakSelf.lock()) home->shareFiles(url, weakSource.lock());
            });
        });
    auto rename = UIAction::actionWithTitle("Rename", UIImage::systemImageNamed("pencil"), "", [weakSelf, rowFile](UIAction&) {
        if (auto self = weakSelf.lock(); self && rowFile) self->presentRenameAlert(*rowFile);
    });
    auto remove = UIAction::actionWithTitle("Delete", UIImage::systemImageNamed("trash"), "",
                                            [weakSelf, indexPath, rowFile, weakSource](UIAction&) {
                                                auto self = weakSelf.lock();
                                                if (!self || !rowFile) return;
                                                self->presentDeleteSheet(indexPath, rowFile, weakSource.lock());
                                            });
    remove->attributes = UIMenuElementAttributesDestructive;
    return UIMenu::menuWithTitle("More Options", nullptr, "", 0, {continueRecording, openIn, rename, remove});
}

void HomeVC::presentRenameAlert(const RowFile& rowFile) {
    auto alert = UIAlertController::alertControllerWithTitle(NSLocalizedString("Rename"), NSLocalizedString("DocName"),
                                                             UIAlertControllerStyle::alert);
    const std::string name = stringByDeletingPathExtension(rowFile.file->nameWithExtension());
    alert->addTextFieldWithConfigurationHandler(
        [&name](UITextField& field) { configure(field, "Name", UIKeyboardType::defaultType, name); });
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    std::weak_ptr<UIAlertController> weakAlert = alert;
    alert->addAction(UIAlertAction::actionWithTitle(
        "Submit", UIAlertActionStyle::defaultStyle, [weakSelf, weakAlert, rowFile](UIAlertAction&) {
            auto self = weakSelf.lock();
            auto shown = weakAlert.lock();
            if (!self || !shown) return;
            firstTextFieldText(*shown, [self, rowFile](std::optional<std::string> text) {
                if (text) self->renameFile(*text, rowFile);
            });
        }));
    presentViewController(alert, true);
}

void HomeVC::confirmMoveToDeleted(std::optional<IndexPath> indexPath, std::shared_ptr<UIView> sourceView) {
    presentDeleteSheet(indexPath, indexPath ? rowFileAtIndexPath(*indexPath) : std::nullopt, std::move(sourceView));
}

void HomeVC::presentDeleteSheet(std::optional<IndexPath> indexPath, std::optional<RowFile> rowFile,
                                std::shared_ptr<UIView> sourceView) {
    ASSERT_MAIN_THREAD();
    selectedIndexPath = indexPath;
    selectedFile = std::move(rowFile);
    auto sheet = UIAlertController::alertControllerWithTitle("Are you sure you want to move this file to deleted?",
                                                             std::nullopt, UIAlertControllerStyle::actionSheet);
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    sheet->addAction(UIAlertAction::actionWithTitle(NSLocalizedString("Cancel"), UIAlertActionStyle::destructive));
    sheet->addAction(UIAlertAction::actionWithTitle(NSLocalizedString("Delete"), UIAlertActionStyle::destructive,
                                                    [weakSelf](UIAlertAction&) {
                                                        if (auto self = weakSelf.lock()) self->deleteSelectedFiles();
                                                    }));
    if (!isPhone()) {
        if (auto popover = sheet->popoverPresentationController()) popover->sourceView = sourceView;
    }
    presentViewController(sheet, true);
}

void HomeVC::renameFile(const std::string& newName, const RowFile& rowFile) {
    ASSERT_MAIN_THREAD();
    const std::string name = trimmingWhitespaceAndNewlines(newName);
    if (name.empty()) {
        showTopMostAlert(NSLocalizedString("Rename"), NSLocalizedString("EnterDocument"));
        return;
    }
    if (!isValidRecordingName(name)) {
        showTopMostAlert(NSLocalizedString("Rename"), NSLocalizedString("Please enter a valid name"));
        return;
    }
    if (isDeletedFolder || rowFile.list == RowList::trash) return;
    if (rowFile.list == RowList::iCloud) {
        renameICloudRecording(rowFile, name);
        return;
    }
    showRenameOutcome(viewModel->renameLocalFile(rowFile.file->path(), name));
}

void HomeVC::renameICloudRecording(const RowFile& rowFile, const std::string& name) {
    if (!isStillListed(rowFile)) return;
    const std::string formerName = rowFile.file->nameWithExtension();
    const std::string newFileName = name + "." + lowercased(rowFile.file->url.pathExtension());
    const auto target = safeJoin(iCloudFolderPath(), newFileName);
    if (!target) return;
    if (NSFileManager::defaultManager().attributesOfItemAtPath(*target)) {
        showTopMostAlert(NSLocalizedString("File Exists"), NSLocalizedString("Eneter Diff Name"));
        return;
    }
    // The cloud document is renamed first; the mirror follows only when iCloud took the new name, so the
    // two never part.
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    ICloud::sharedCloud().renameOriginalDocument(
        formerName, newFileName, [weakSelf, rowFile, name](std::optional<Error> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (error) {
                if (error->code == EEXIST) {
                    showTopMostAlert(NSLocalizedString("File Exists"), NSLocalizedString("Eneter Diff Name"));
                } else {
                    showTopMostAlert("Error", error->localizedDescription);
                }
                return;
            }
            self->showRenameOutcome(self->viewModel->renameICloudFile(rowFile.file->path(), name));
            if (auto files = ICloud::sharedCloud().getListOfCloudFiles()) {
                DispatchQueue::global(QualityOfService::background).async([weakSelf, files = *files] {
                    if (auto home = weakSelf.lock()) home->fetchICloudDocuments(files);
                });
            }
        });
}

void HomeVC::showRenameOutcome(const RenameOutcome& outcome) {
    switch (outcome.status) {
    case RenameStatus::renamed:
        break;
    case RenameStatus::nameTaken:
        showTopMostAlert(NSLocalizedString("File Exists"), NSLocalizedString("Eneter Diff Name"));
        return;
    case RenameStatus::moveFailed:
        showTopMostAlert("Error", outcome.errorDescription);
        return;
    case RenameStatus::notListed:
    case RenameStatus::invalidName:
        return;
    }
    // The model listed the folder again and reported; the table shows the new name.
    updateEmptyState();
}

void HomeVC::deleteSelectedFiles() {
    ASSERT_MAIN_THREAD();
    if (arrTemp.empty() && arrTempDeleted.empty()) {
        if (!selectedFile) return;
        const auto rowFile = *std::exchange(selectedFile, std::nullopt);
        if (!isStillListed(rowFile)) return;
        // Local and iCloud rows alike go to the trash; the iCloud document follows a successful move.
        const auto moves = moveRecordingsToDeleted({rowFile.file});
        if (!moves.failures.empty()) showTopMostAlert("Error", moves.failures.front());
        updateEmptyState();
        return;
    }
    // The selection's own files; the copies in arrTemp name the same paths of the documents folder.
    moveRecordingsToDeleted(arrTempDeleted.empty() ? arrTemp : arrTempDeleted);
    tblViewMp3Files->reloadData();
    editing();
}

HomeViewModel::TrashMoves HomeVC::moveRecordingsToDeleted(const Files& files) {
    for (const auto& file : files) consoleLog(file->path());
    auto moves = viewModel->moveToDeleted(files);
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& moved : moves.moved) {
        deleteICloudDocument(moved->nameWithExtension());
        const bool mirrored = stringByDeletingLastPathComponent(moved->path()) == iCloudFolderPath();
        if (!mirrored) {
            if (auto delegate = appServices()) delegate->deletedItems().push_back(moved);
            defaults.setInteger(std::max<std::int64_t>(0, defaults.integerForKey(SettingsKey::recordingCount) - 1),
                                SettingsKey::recordingCount);
        }
    }
    return moves;
}

void HomeVC::deleteICloudDocument(const std::string& name) {
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    ICloud::sharedCloud().deleteDocumentWithName(name, [weakSelf](std::optional<Error> error) {
        if (auto self = weakSelf.lock()) {
            self->iCloudDeleteCompleted(error);
        } else if (error) {
            consoleLog("Error deleting document: " + error->localizedDescription);
        }
    });
}

void HomeVC::deleteAllFile() {
    ASSERT_MAIN_THREAD();
    auto alert = UIAlertController::alertControllerWithTitle("Are you sure you want to permanently delete all files?", "",
                                                             UIAlertControllerStyle::alert);
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    alert->addAction(UIAlertAction::actionWithTitle("Yes", UIAlertActionStyle::defaultStyle, [weakSelf](UIAlertAction&) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (self->isDeletedFolder) self->deletedViewModel->emptyTrash();
        if (self->deleteAllButton) self->deleteAllButton->enabled = false;
    }));
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::defaultStyle));
    presentViewController(alert, true);
}

// -- edit mode and file operations --

void HomeVC::editing() {
    ASSERT_MAIN_THREAD();
    if (!tblViewMp3Files->isEditing() && arrMp3Files().empty() && arrIcloudFiles().empty()) {
        showTopMostAlert("No Recordings", "There are no recordings to edit.");
        return;
    }
    arrTemp.clear();
    arrTempDeleted.clear();
    if (tblViewMp3Files->isEditing()) {
        setEditing(false, true);
        navigationItem().setRightBarButtonItem(nullptr);
        setupSortButton();
        hideEditView();
        return;
    }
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
    fileOperationView->setFrame(CGRectMake(-width, barFrame.origin.y, width, fileOperationView->frame().size.height));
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
    UIView::animateWithDuration(0.2, [operations, recording, width] {
        const CGRect operationsFrame = operations->frame();
        operations->setFrame(CGRectMake(-width, operationsFrame.origin.y, operationsFrame.size.width,
                                        operationsFrame.size.height));
        const CGRect recordingFrame = recording->frame();
        recording->setFrame(CGRectMake(0, recordingFrame.origin.y, recordingFrame.size.width,
                                       recordingFrame.size.height));
    });
}

void HomeVC::sideDeleteRecording(std::shared_ptr<UIControl> sender) {
    confirmMoveToDeleted(std::nullopt, std::move(sender));
}

void HomeVC::mailSelectedFiles() {
    ASSERT_MAIN_THREAD();
    if (arrTemp.empty()) {
        showTopMostAlert(NSLocalizedString("Email"), NSLocalizedString("Select a file to mail"));
        return;
    }
    double megabytes = 0;
    for (const auto& file : arrTemp) {
        megabytes += static_cast<double>(file->fileSize()) / 1048576.0;
        if (megabytes > 25) {
            auto alert = UIAlertController::alertControllerWithTitle(
                "Attachment Error", "File size exceeds 25MB cannot supported", UIAlertControllerStyle::alert);
            alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle));
            presentViewController(alert, true);
            return;
        }
    }
    if (!MFMailComposeViewController::canSendMail()) {
        auto alert = UIAlertController::alertControllerWithTitle(
            "Quorvane", "Email not setup Please set up email account on your iPhone/iPad", UIAlertControllerStyle::alert);
        alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle));
        presentViewController(alert, true);
        return;
    }
    auto composer = std::make_shared<MFMailComposeViewController>();
    picker = composer;
    composer->mailComposeDelegate = std::weak_ptr<MFMailComposeViewControllerDelegate>(sharedAs<HomeVC>());
    for (const auto& file : arrTemp) {
        auto data = NSFileManager::defaultManager().contentsAtPath(file->url.path());
        // An attachment that cannot be read cancels the mail.
        if (!data) return;
        composer->addAttachmentData(std::move(*data), "application/" + file->url.pathExtension(),
                                    file->url.lastPathComponent());
    }
    composer->setMessageBody("", false);
    composer->setSubject("High Quality Mp3 Recordings From Quorvane");
    arrTemp.clear();
    // The composer's bar holds its Send and Cancel items.
    auto navigation = UINavigationController::initWithRootViewController(composer);
    navigation->navigationBar()->barTintColor = initWithHex("171717");
    if (isPhone()) {
        navigation->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    } else {
        navigation->modalTransitionStyle = UIModalTransitionStyle::coverVertical;
        navigation->modalPresentationStyle = UIModalPresentationStyle::formSheet;
    }
    presentViewController(navigation, true);
}

void HomeVC::mailComposeControllerDidFinishWithResult(MFMailComposeViewController& controller,
                                                      MFMailComposeResult result, const std::optional<Error>&) {
    ASSERT_MAIN_THREAD();
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    controller.dismissViewControllerAnimated(true, [weakSelf, result] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (result == MFMailComposeResult::sent) {
            auto alert = UIAlertController::alertControllerWithTitle(std::nullopt, "Your Mail has been sent successfully",
                                                                     UIAlertControllerStyle::alert);
            alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::defaultStyle));
            self->presentViewController(alert, true);
        }
        // Coming back on screen may have left edit mode already.
        if (self->tblViewMp3Files->isEditing()) self->editing();
    });
}

void HomeVC::shareFiles(const URL& url, const std::shared_ptr<UIView>& sourceView) {
    ASSERT_MAIN_THREAD();
    if (isPad()) {
        auto sheet = UIActivityViewController::initWithActivityItems({url});
        if (auto popover = sheet->popoverPresentationController()) {
            popover->sourceView = sourceView;
            if (sourceView) popover->sourceRect = sourceView->bounds();
        }
        presentViewController(sheet, true);
        return;
    }
    if (!documentController) return;
    // In the source view's superview, or this screen's view when the source is in no window any more.
    auto anchor = sourceView && sourceView->superview() ? sourceView->superview() : sourceView;
    if (!anchor || !anchor->window()) anchor = view();
    documentController->presentOptionsMenuFromRect(sourceView ? sourceView->frame() : CGRectZero, anchor, true);
}

void HomeVC::scheduleTrackingRequest() {
    DispatchQueue::main().asyncAfter(0.5, [] {
        if (ATTrackingManager::trackingAuthorizationStatus() != ATTrackingManagerAuthorizationStatus::notDetermined ||
            UIApplication::sharedApplication().applicationState() != UIApplicationState::active)
            return;
        ATTrackingManager::requestTrackingAuthorizationWithCompletionHandler(
            [](ATTrackingManagerAuthorizationStatus status) {
                applyTrackingAuthorization(static_cast<unsigned>(status));
            });
    });
}

// -- the cloud sheet and the hand-over --

void HomeVC::cloudUploadButtonClicked(std::shared_ptr<UIControl> sender) {
    ASSERT_MAIN_THREAD();
    isDownloadCloud = false;
    isUploadCloud = true;
    presentCloudSheet(false, sender);
}

void HomeVC::downloadFromCloud(std::shared_ptr<UIControl> sender) {
    ASSERT_MAIN_THREAD();
    currentPath = iCloudSyncOn() ? iCloudFolderPath() : documentsPath();
    isUploadCloud = false;
    isDownloadCloud = true;
    presentCloudSheet(true, sender);
}

void HomeVC::presentCloudSheet(bool isDownload, const std::shared_ptr<UIControl>& sender) {
    auto sheet = std::dynamic_pointer_cast<CloudSheetVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("CloudSheetVC"));
    if (!sheet) return;
    sheet->isDownload = isDownload;
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    sheet->onCallback = [weakSelf](std::shared_ptr<UIButton> button) {
        if (auto self = weakSelf.lock()) self->cloudButtonClicked(button);
    };
    if (isPad()) {
        sheet->modalPresentationStyle = UIModalPresentationStyle::popover;
        sheet->preferredContentSize = CGSize{320, 250};
        if (auto popover = sheet->popoverPresentationController()) {
            popover->sourceView = sender;
            if (sender) popover->sourceRect = sender->bounds();
            popover->permittedArrowDirections = UIPopoverArrowDirectionDown;
            popover->backgroundColor = UIColor::clearColor();
        }
    } else {
        sheet->modalPresentationStyle = UIModalPresentationStyle::pageSheet;
        if (auto placement = sheet->sheetPresentationController()) {
            placement->detents = {UISheetPresentationControllerDetent::customDetentWithIdentifier("custom230", 230)};
            placement->prefersGrabberVisible = true;
            placement->preferredCornerRadius = 20;
            // Only the download sheet stays put when its content is scrolled to the edge.
            if (isDownload) placement->prefersScrollingExpandsWhenScrolledToEdge = false;
        }
    }
    presentViewController(sheet, true);
}

void HomeVC::cloudButtonClicked(const std::shared_ptr<UIButton>& sender) {
    ASSERT_MAIN_THREAD();
    hideEditView();
    if (!sender) return;
    switch (sender->tag) {
    case CloudSheetVC::box:
        openBox();
        break;
    case CloudSheetVC::dropbox:
        isUploadCloud ? uploadToDropbox() : downloadFromDropbox();
        break;
    case CloudSheetVC::googleDrive:
        openGoogleDrive();
        break;
    case CloudSheetVC::files:
        isUploadCloud ? exportToFiles() : downloadToCloud();
        break;
    case CloudSheetVC::sugarSync:
        isUploadCloud ? uploadToSugarSync() : browseSugarSync();
        break;
    case CloudSheetVC::oneDrive:
        openOneDrive();
        break;
    default:
        break;
    }
}

CloudLauncher HomeVC::cloudLauncher() {
    CloudHandOver handOver;
    handOver.direction = isUploadCloud ? TransferDirection::upload : TransferDirection::download;
    handOver.uploadList = arrTemp;
    handOver.localFolder = currentPath;
    return CloudLauncher(std::move(handOver), weakAs<UIViewController>());
}

void HomeVC::openBox() { cloudLauncher().openBox(); }

bool HomeVC::authorizeDropboxIfNeeded() { return cloudLauncher().authorizeDropboxIfNeeded(); }

void HomeVC::uploadToDropbox() { cloudLauncher().openDropbox(CloudLauncher::Showing::pushed); }

void HomeVC::downloadFromDropbox() { cloudLauncher().openDropbox(CloudLauncher::Showing::pushed); }

void HomeVC::openGoogleDrive() { cloudLauncher().openGoogleDrive(); }

void HomeVC::uploadToSugarSync() { cloudLauncher().openSugarSync(UIModalPresentationStyle::fullScreen); }

void HomeVC::browseSugarSync() { uploadToSugarSync(); }

// -- the document picker --

void HomeVC::downloadToCloud() {
    ASSERT_MAIN_THREAD();
    auto importPicker = UIDocumentPickerViewController::initWithDocumentTypes({"public.data"}, UIDocumentPickerMode::import);
    importPicker->delegate = std::weak_ptr<UIDocumentPickerDelegate>(sharedAs<HomeVC>());
    importPicker->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    presentViewController(importPicker, true);
}

void HomeVC::documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController& controller,
                                                  const std::vector<URL>& urls) {
    importPickedDocument(controller, urls);
    presentNextExportPicker();
}

void HomeVC::documentPickerWasCancelled(UIDocumentPickerViewController&) { presentNextExportPicker(); }

void HomeVC::importPickedDocument(UIDocumentPickerViewController& controller, const std::vector<URL>& urls) {
    ASSERT_MAIN_THREAD();
    if (urls.empty() || controller.documentPickerMode() != UIDocumentPickerMode::import) return;
    const URL& url = urls.front();
    auto data = NSFileManager::defaultManager().contentsAtPath(url.path());
    if (!data) return;
    saveImportedData(*data, url.lastPathComponent());
}

void HomeVC::saveImportedData(const Data& data, const std::string& name) {
    ASSERT_MAIN_THREAD();
    // An import never replaces a recording: a taken name gets a numbered one.
    if (auto saved = landDownloadedData(data, currentPath, name); !saved) {
        consoleLog("Import failed: " + saved.error().localizedDescription);
        showTopMostAlert("Error", "Could not import " + name + ": " + saved.error().localizedDescription);
    }
    viewModel->loadLocalFiles();
    if (currentPath == iCloudFolderPath()) viewModel->loadICloudFiles();
}

void HomeVC::exportToFiles() {
    ASSERT_MAIN_THREAD();
    if (arrTemp.empty()) return;
    // One picker per recording, in list order; the screen shows one at a time, the next when one closes.
    for (const auto& file : arrTemp) {
        auto exportPicker =
            UIDocumentPickerViewController::initWithURL(URL::fileURLWithPath(file->url.path()), UIDocumentPickerMode::exportToService);
        exportPicker->delegate = std::weak_ptr<UIDocumentPickerDelegate>(sharedAs<HomeVC>());
        exportPicker->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
        auto navigation = UINavigationController::initWithRootViewController(exportPicker);
        SharedUtility::setNavigationBar(*navigation);
        pendingExportPickers_.push_back(navigation);
    }
    if (!presentedViewController()) presentNextExportPicker();
}

void HomeVC::presentNextExportPicker() {
    if (pendingExportPickers_.empty()) return;
    auto next = pendingExportPickers_.front();
    pendingExportPickers_.erase(pendingExportPickers_.begin());
    presentViewController(next, true);
}

// -- the iCloud mirror --

void HomeVC::setUpICloudMirror() {
    refreshControl = std::make_shared<UIRefreshControl>();
    refreshControl->addTarget(sharedAs<HomeVC>(), &HomeVC::refreshCloudList, "refreshCloudList",
                              UIControlEventValueChanged);
    tblViewMp3Files->refreshControl = refreshControl;
    auto& cloud = ICloud::sharedCloud();
    cloud.setDelegate(std::weak_ptr<ICloudDelegate>(sharedAs<HomeVC>()));
    cloud.setVerboseLogging(true);
    cloud.setupiCloudDocumentSync();
    const auto files = cloud.getListOfCloudFiles();
    if (!files) return;
    std::string names;
    for (const auto& file : *files) names += (names.empty() ? "" : ", ") + file.lastPathComponent();
    consoleLog("iCloud files: " + names);
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    DispatchQueue::global(QualityOfService::background).async([weakSelf, files = *files] {
        if (auto self = weakSelf.lock()) self->fetchICloudDocuments(files);
    });
}

void HomeVC::refreshCloudList() { ICloud::sharedCloud().updateFiles(); }

void HomeVC::fetchICloudDocuments(const std::vector<URL>& files) {
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    for (const auto& file : files) {
        ICloud::sharedCloud().retrieveCloudDocumentWithName(
            file.lastPathComponent(),
            [weakSelf](std::optional<ICloudDocument> document, std::optional<Data> data, std::optional<Error> error) {
                if (auto self = weakSelf.lock()) self->writeICloudMirrorFile(document, data, error);
            });
    }
}

void HomeVC::writeICloudMirrorFile(const std::optional<ICloudDocument>& document, const std::optional<Data>& data,
                                   const std::optional<Error>& error) {
    if (error || !document || !data) return;
    const auto path = safeJoin(iCloudFolderPath(), document->fileURL.lastPathComponent());
    if (!path) return;
    // A copy changed here since iCloud last saved the document is newer than what the fetch brought.
    const auto local = NSFileManager::defaultManager().attributesOfItemAtPath(*path);
    const bool localIsNewer = local && document->fileModificationDate &&
                              local->modificationDate > *document->fileModificationDate;
    if (!localIsNewer) {
        const std::string_view contents(reinterpret_cast<const char*>(data->data()), data->size());
        if (auto written = writeFileAtomically(*path, contents); !written)
            consoleLog("Mirror write failed: " + written.error().localizedDescription);
    }
    viewModel->loadICloudFiles();
}

void HomeVC::iCloudDidFinishInitializing(const std::string&, const URL&) {
    if (refreshControl) refreshControl->endRefreshing();
}

void HomeVC::iCloudAvailabilityDidChange(bool available, const std::string&, const URL&) {
    showICloudUnavailableAlert(available);
}

void HomeVC::iCloudFilesDidChange(const std::vector<URL>&, const std::vector<std::string>&) { scheduleICloudReload(); }

void HomeVC::showICloudUnavailableAlert(bool available) {
    if (!available) {
        auto alert = UIAlertController::alertControllerWithTitle(
            NSLocalizedString("iCloud not available"), NSLocalizedString("Please sign in iCloud"), UIAlertControllerStyle::alert);
        std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
        DispatchQueue::main().async([weakSelf, alert] {
            alert->addAction(UIAlertAction::actionWithTitle(NSLocalizedString("OK"), UIAlertActionStyle::defaultStyle));
            if (auto self = weakSelf.lock()) self->presentViewController(alert, true);
        });
    }
    if (refreshControl) refreshControl->endRefreshing();
}

void HomeVC::scheduleICloudReload() {
    ASSERT_MAIN_THREAD();
    if (refreshControl) refreshControl->endRefreshing();
    if (reloadWorkItem) reloadWorkItem->cancel();
    std::weak_ptr<HomeVC> weakSelf = weakAs<HomeVC>();
    reloadWorkItem = std::make_shared<DispatchWorkItem>([weakSelf] {
        if (auto self = weakSelf.lock()) self->reloadICloudSection();
    });
    DispatchQueue::main().asyncAfter(0.4, [item = reloadWorkItem] { item->perform(); });
}

void HomeVC::reloadICloudSection() {
    if (isDeletedFolder || !iCloudSyncOn()) return;
    tblViewMp3Files->reloadSections({1}, UITableViewRowAnimation::none);
}

void HomeVC::iCloudDeleteCompleted(const std::optional<Error>& error) {
    if (error) {
        consoleLog("Error deleting document: " + error->localizedDescription);
        return;
    }
    ICloud::sharedCloud().updateFiles();
}
