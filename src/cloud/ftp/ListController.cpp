#include "cloud/ftp/ListController.h"

#include "cloud/ftp/FTPFailure.h"
#include "cloud/ftp/FTPProgressDisplay.h"
#include "cloud/ftp/FTPStoredSettings.h"
#include "cloud/ftp/FTPTrace.h"
#include "cloud/ftp/NetworkManager.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ftp/CFReadStream.h"
#include "platform/kits/ftp/CFURLCreateCopyAppendingPathComponent.h"
#include "platform/kits/ftp/CFURLDestroyResource.h"
#include "platform/kits/ftp/CFWriteStream.h"
#include "platform/kits/ftp/FTPLocation.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "shared/AppServices.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"
#include "shared/CloudUtility.h"
#include "shared/DocumentsLayout.h"
#include "shared/DownloadFailureAlert.h"
#include "shared/LandDownload.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace {

constexpr double firstListingDelay = 0.5;
constexpr double refreshDuration = 0.75;

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text of a name (or a location's last part) the server listed: for the screen and for local names.
// Requests keep the bytes.
std::string shownName(const std::string& nameBytes) {
    return textFromServerBytes(nameBytes);
}

// Why an entry whose name holds a control byte is not acted on: no request can name it.
constexpr const char* unusableNameReason =
    "its name holds a control character, which no FTP request can carry";

std::string modifiedText(const std::optional<Date>& date) {
    if (!date) return "";
    NSDateFormatter formatter;
    formatter.dateStyle = DateFormatterStyle::mediumStyle;
    formatter.timeStyle = DateFormatterStyle::none;
    return "Modified: " + formatter.stringFromDate(*date);
}

} // namespace

ListController::~ListController() {
    if (!networkStream) return;
    // Released while a stream runs: the run stops with "Stopped" and no road goes on from it (a partial
    // download goes with fileStream).
    isDownloadingFile = false;
    networkOperation = list;
    cancelDelayedStarts();
    stopReceiveWithStatus("Stopped");
}

// -- life cycle --

void ListController::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    appDelegate = appServices();
    listOrCancelButton->possibleTitles = {"List", "Cancel"};
    activityIndicator->hidden = true;
    updateStatus("Tap a picture to start listing");
    networkOperation = list;
    uploadButton->enabled = inUploadMode();
    auto edit =
        UIBarButtonItem::initWithTitle(NSLocalizedString("navigation_btnEdit"), UIBarButtonItemStyle::plain,
                                       sharedAs<ListController>(), &ListController::Editing, "Editing");
    edit->accessibilityIdentifier = "ftp.editButton";
    navigationItem().setRightBarButtonItem(edit);
    startAfter(firstListingDelay, [](ListController& screen) { screen.startReceive(); });
    showLoading();
}

void ListController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    view()->backgroundColor = UIColor::whiteColor();
    counter = 0;
    networkOperation = list;
    btnDownload->enabled = false;
    btnRemove->enabled = false;
    if (!refreshHeaderView) {
        const CGFloat height = tableView->frame().height();
        refreshHeaderView =
            std::make_shared<RefreshTableHeaderView>(CGRectMake(0, -height, view()->frame().width(), height));
        refreshHeaderView->delegate = weakAs<ListController>();
        refreshHeaderView->addTarget(sharedAs<ListController>(),
                                     &ListController::refreshTableHeaderDidTriggerRefresh,
                                     "refreshTableHeaderDidTriggerRefresh", UIControlEventValueChanged);
        tableView->refreshControl = refreshHeaderView;
    }
    host = NSUserDefaults::standardUserDefaults().stringForKey(FTPSettingKey::hostName).value_or("");
    if (isEditing()) Editing();
    setTitle(strUrl == storedFTPHost() ? host : shownName(lastPathComponent(strUrl)));
}

void ListController::showLoading() {
    FTPProgressDisplay::showBusy(appDelegate.get());
}

void ListController::showIndicator(const std::string&) {
    FTPProgressDisplay::showBusy(appDelegate.get());
}

void ListController::startAfter(double seconds, std::function<void(ListController&)> work) {
    cancelDelayedStarts();
    std::weak_ptr<ListController> weakSelf = weakAs<ListController>();
    pendingStart_ = std::make_shared<DispatchWorkItem>([weakSelf, work = std::move(work)] {
        if (auto self = weakSelf.lock()) work(*self);
    });
    DispatchQueue::main().asyncAfter(seconds, [item = pendingStart_] { item->perform(); });
}

void ListController::cancelDelayedStarts() {
    if (pendingStart_) pendingStart_->cancel();
    pendingStart_.reset();
}

// -- listing --

std::string ListController::listingLocation() const {
    return networkOperation == deleteScan || networkOperation == downloadScan ? folderUrl : strUrl;
}

void ListController::startReceive() {
    ASSERT_MAIN_THREAD();
    if (isDownloadingFile) return;
    const auto url = NetworkManager::sharedInstance().smartURLForString(listingLocation());
    if (!url) {
        updateStatus("Invalid URL");
        FTPProgressDisplay::hide(appDelegate.get());
        return;
    }
    if (networkStream) {
        // A new run replaces the one still open (a folder creation's stream).
        networkStream->setDelegate({});
        networkStream->close();
        NetworkManager::sharedInstance().didStopNetworkOperation();
    }
    listData.reset();
    scannedEntries_.clear();
    if (networkOperation == list) listingStarted_ = false;
    const auto login = storedFTPCredentials();
    openNetworkStream(CFReadStreamCreateWithFTPURL(*url), login);
    receiveDidStart();
}

void ListController::openNetworkStream(std::shared_ptr<FTPStream> stream, const FTPCredentials& login) {
    networkStream = std::move(stream);
    networkStream->setProperty(login.userName, kCFStreamPropertyFTPUserName);
    networkStream->setProperty(login.password, kCFStreamPropertyFTPPassword);
    networkStream->setDelegate(weakAs<ListController>());
    networkStream->scheduleInRunLoop(RunLoop::main());
    networkStream->open();
}

void ListController::receiveDidStart() {
    updateStatus("Receiving");
    NetworkManager::sharedInstance().didStartNetworkOperation();
}

void ListController::listOrCancelAction() {
    if (networkStream) {
        stopReceiveWithStatus("Cancelled");
    } else {
        startReceive();
    }
}

void ListController::stream(FTPStream& stream, NSStreamEvent eventCode) {
    ASSERT_MAIN_THREAD();
    if (eventCode == NSStreamEvent::errorOccurred) streamFailure_ = stream.streamError();
    if (isDownloadingFile) {
        streamToDownloadFile(eventCode);
    } else if (networkOperation == list || networkOperation == deleteScan ||
               networkOperation == downloadScan) {
        streamTogetList(eventCode);
    }
}

void ListController::streamTogetList(NSStreamEvent eventCode) {
    switch (eventCode) {
    case NSStreamEvent::openCompleted:
        updateStatus("Opened connection");
        break;
    case NSStreamEvent::hasBytesAvailable:
        updateStatus("Receiving");
        readListing();
        break;
    case NSStreamEvent::errorOccurred:
        stopReceiveWithStatus("Stream open error");
        break;
    case NSStreamEvent::hasSpaceAvailable:
    case NSStreamEvent::endEncountered:
        break;
    }
}

void ListController::readListing() {
    auto reader = std::dynamic_pointer_cast<CFReadStream>(networkStream);
    if (!reader) return;
    std::uint8_t buffer[CFReadStream::maximumReadLength];
    const long count = reader->read(buffer, sizeof buffer);
    if (count < 0) {
        stopReceiveWithStatus("Network read error");
        return;
    }
    if (count > 0) listData.append(buffer, static_cast<std::size_t>(count));
    const auto outcome = parseListData(count == 0);
    if (outcome == FTPListingReader::Outcome::pastLimit)
        return stopListingCutShort(ftpListingPastLimitTitle, ftpListingPastLimitTitle,
                                   listData.pastLimitText());
    if (outcome == FTPListingReader::Outcome::notAListing)
        return stopListingCutShort(
            "Listing parse failed", ftpListingNotReadTitle,
            "The listing could not be read: it holds a line longer than any listing line");
    if (count != 0) return;
    // A scanned folder's entries are handled as one whole once its listing has ended. Lines passed over
    // leave the readable entries listed, and are told.
    const std::string passedOver = listData.passedOverText();
    const auto operation = networkOperation;
    auto entries = std::move(scannedEntries_);
    scannedEntries_.clear();
    if (!passedOver.empty()) consoleLog("FTP listing of " + shownLocation() + ": " + passedOver);
    stopReceiveWithStatus(std::nullopt);
    if (operation == deleteScan) getThelistOfTheFolder(entries);
    if (operation == downloadScan) {
        if (!passedOver.empty() && !arrBackUpFolder.empty()) {
            // Told with the road's other failures, under the folder's name.
            downloadingName = shownFolderBelow(arrBackUpFolder.back().location);
            noteDownloadFailure("its listing is not whole: " + passedOver);
        }
        getTheListOfFiles(entries);
    }
}

std::string ListController::shownLocation() const {
    return shownName(collapsingDoubledSlashes(listingLocation()));
}

std::string ListController::shownFolderBelow(const std::string& location) const {
    std::string below = collapsingDoubledSlashes(location);
    const std::string shown = collapsingDoubledSlashes(strUrl + "/");
    if (below.compare(0, shown.size(), shown) == 0) below.erase(0, shown.size());
    while (!below.empty() && below.back() == '/')
        below.pop_back();
    return shownName(below);
}

FTPListingReader::Outcome ListController::parseListData(bool listingEnded) {
    std::vector<FTPListingEntry> batch;
    const auto outcome = listData.parse(batch, listingEnded);
    if (!listingEnded) isDataReceived = true;
    for (auto& entry : batch)
        entry = entryByReencodingNameInEntry(entry, NSUTF8StringEncoding);
    if (!batch.empty()) addListEntries(batch);
    return outcome;
}

FTPListingEntry ListController::entryByReencodingNameInEntry(const FTPListingEntry& entry,
                                                             NSStringEncoding encoding) {
    return entryWithNameReadIn(entry, encoding);
}

void ListController::addListEntries(const std::vector<FTPListingEntry>& entries) {
    if (networkOperation != list) {
        scannedEntries_.insert(scannedEntries_.end(), entries.begin(), entries.end());
        return;
    }
    if (!listingStarted_) {
        // Each listing rebuilds both sections from its own entries.
        arrDictFolder.clear();
        arrDictFiles.clear();
        listingStarted_ = true;
    }
    for (const auto& entry : entries) {
        if (entry.name.empty() || entry.name.front() == '.') continue;
        (entry.type == FTPResourceType::file ? arrDictFiles : arrDictFolder).push_back(entry);
    }
    FTPProgressDisplay::hide(appDelegate.get());
    navigationItem().setLeftBarButtonItem(navigationItem().backBarButtonItem);
    tableView->reloadData();
}

void ListController::stopReceiveWithStatus(const std::optional<std::string>& statusText) {
    if (networkStream) {
        networkStream->removeFromRunLoop(RunLoop::main());
        networkStream->setDelegate({});
        networkStream->close();
        networkStream.reset();
    }
    receiveDidStopWithStatus(statusText);
    listData.reset();
}

void ListController::receiveDidStopWithStatus(const std::optional<std::string>& statusText) {
    if (!statusText) FTPProgressDisplay::hide(appDelegate.get());
    const std::string finalStatus = statusText.value_or("List succeeded");
    if (networkOperation == list && !statusText && !listingStarted_) {
        // A listing without entries leaves both sections empty.
        arrDictFolder.clear();
        arrDictFiles.clear();
        tableView->reloadData();
    }
    updateStatus(finalStatus);
    NetworkManager::sharedInstance().didStopNetworkOperation();
    FTPProgressDisplay::hide(appDelegate.get());
    if (isDownloadingFile &&
        (networkOperation == downloadSelected || (networkOperation == downloadScan && sending)))
        fileDownloadDidEnd(statusText);
    if (finalStatus == "Stream open error" && !isDownloadingFile &&
        (networkOperation == deleteScan || networkOperation == downloadScan)) {
        // A scan that cannot list its folder ends its road.
        if (networkOperation == downloadScan) removeEmptyFoldersMade();
        networkOperation = list;
        arrBackUpFolder.clear();
        arrScanningFiles.clear();
        cancelDelayedStarts();
    }
    if (finalStatus == "Stream open error") {
        auto& defaults = NSUserDefaults::standardUserDefaults();
        defaults.setBool(false, FTPSettingKey::success);
        (void)defaults.synchronize();
        const FTPFailure failure = describeFTPFailure(std::exchange(streamFailure_, std::nullopt));
        presentOkAlert(failure.title, failure.message);
        if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    }
}

void ListController::presentOkAlert(const std::optional<std::string>& title, const std::string& message) {
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("Ok", UIAlertActionStyle::defaultStyle, nullptr));
    // The screen may be on its way out (popped): the navigation stack presents it then.
    auto presenter = navigationController()
                         ? std::static_pointer_cast<UIViewController>(navigationController())
                         : shared_from_this();
    presenter->presentViewController(alert, true);
}

// -- size texts --

std::string ListController::stringForFileSize(std::uint64_t bytes) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    if (bytes <= 104857) return stringForNumber(static_cast<double>(bytes) / 1024.0, "KB");
    if (bytes <= 107374182) return stringForNumber(static_cast<double>(bytes) / 1048576.0, "MB");
    return stringForNumber(static_cast<double>(bytes) / 1073741824.0, "GB");
}

std::string ListController::stringForNumber(double number, const std::string& units) {
    const double fraction = number - std::floor(number);
    char text[64];
    if (fraction < 0.1 || fraction > 0.9) {
        std::snprintf(text, sizeof text, "%.0f %s", std::round(number), units.c_str());
    } else {
        std::snprintf(text, sizeof text, "%.1f %s", number, units.c_str());
    }
    return text;
}

// -- table --

int ListController::numberOfSectionsInTableView(UITableView&) {
    return 2;
}

int ListController::numberOfRowsInSection(UITableView&, int section) {
    if (section == 0) return static_cast<int>(arrDictFolder.size());
    if (section == 1) return static_cast<int>(arrDictFiles.size());
    return 0;
}

CGFloat ListController::heightForHeaderInSection(UITableView&, int) {
    return 1.0;
}

const FTPListingEntry* ListController::entryAt(const IndexPath& indexPath) const {
    const auto& entries = indexPath.section == 0 ? arrDictFolder : arrDictFiles;
    if (indexPath.section > 1 || indexPath.row < 0 || indexPath.row >= static_cast<int>(entries.size()))
        return nullptr;
    return &entries[static_cast<std::size_t>(indexPath.row)];
}

std::shared_ptr<UITableViewCell> ListController::cellForRowAtIndexPath(UITableView&,
                                                                       const IndexPath& indexPath) {
    const auto* entry = entryAt(indexPath);
    if (!entry) return std::make_shared<UITableViewCell>();
    if (indexPath.section == 0) {
        auto nib = UINib::nibWithNibName("CloudFolder");
        auto cell = nib ? nib->firstViewOfClass<CloudFolder>(this) : nullptr;
        if (!cell) return std::make_shared<UITableViewCell>();
        cell->title->text = entry->*kCFFTPResourceName;
        cell->subtitle->text = modifiedText(entry->*kCFFTPResourceModDate);
        return cell;
    }
    auto nib = UINib::nibWithNibName("CloudFile");
    auto cell = nib ? nib->firstViewOfClass<CloudFile>(nullptr) : nullptr;
    if (!cell) return std::make_shared<UITableViewCell>();
    const std::string name = lowercased(entry->*kCFFTPResourceName);
    cell->title->text = name;
    auto image = CloudUtility::getTheImage(pathExtension(name));
    cell->icon->image = image ? image : UIImage::imageNamed("other");
    const auto& listedSize = entry->*kCFFTPResourceSize;
    std::string size = "?";
    if (listedSize)
        size = entry->*kCFFTPResourceType == FTPResourceType::file ? stringForFileSize(*listedSize) : "-";
    cell->subtitle->text = modifiedText(entry->*kCFFTPResourceModDate) + "  " + size;
    if (inUploadMode()) {
        cell->userInteractionEnabled = false;
        cell->title->enabled = false;
        cell->subtitle->enabled = false;
        cell->icon->userInteractionEnabled = false;
    }
    return cell;
}

UITableViewCellEditingStyle ListController::editingStyleForRowAtIndexPath(UITableView&, const IndexPath&) {
    return isEditing() ? UITableViewCellEditingStyle::none : UITableViewCellEditingStyle::deleteStyle;
}

void ListController::didSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) {
    const auto* entry = entryAt(indexPath);
    if (!entry) return;
    if (isEditing()) {
        arrTemp.push_back(*entry);
        updateSelectionButtons();
        return;
    }
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.section == 0) {
        if (holdsControlByte(entry->nameBytes)) {
            presentOkAlert("Folder not Opened",
                           "\"" + entry->name + "\" cannot be opened: " + unusableNameReason);
            return;
        }
        auto folder = std::make_shared<ListController>();
        folder->strUrl = strUrl + "/" + entry->nameBytes + "/";
        folder->arrUploadFiles = arrUploadFiles;
        if (auto navigation = navigationController()) navigation->pushViewController(folder, true);
        return;
    }
    if (inUploadMode()) return;
    fileRowTapped(*entry);
}

void ListController::didDeselectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    const auto* entry = entryAt(indexPath);
    if (!isEditing() || !entry) return;
    if (auto found = std::find(arrTemp.begin(), arrTemp.end(), *entry); found != arrTemp.end())
        arrTemp.erase(found);
    updateSelectionButtons();
}

void ListController::updateSelectionButtons() {
    btnDownload->enabled = !arrTemp.empty();
    btnRemove->enabled = !arrTemp.empty();
}

// -- edit mode --

void ListController::Editing() {
    arrTemp.clear();
    btnDownload->enabled = false;
    btnRemove->enabled = false;
    auto edit = navigationItem().rightBarButtonItem();
    if (isEditing()) {
        setEditing(false, true);
        tableView->setEditing(false, true);
        tableView->reloadData();
        if (edit) edit->title = NSLocalizedString("navigation_btnEdit");
    } else {
        if (edit) edit->title = NSLocalizedString("navigation_btnDone");
        tableView->allowsMultipleSelectionDuringEditing = true;
        setEditing(true, true);
        tableView->setEditing(true, true);
        tableView->reloadData();
    }
}

void ListController::btnSelectAllClicked() {
    arrTemp.clear();
    btnDownload->enabled = true;
    btnRemove->enabled = true;
    if (auto edit = navigationItem().rightBarButtonItem())
        edit->title = NSLocalizedString("navigation_btnDone");
    tableView->allowsMultipleSelectionDuringEditing = true;
    setEditing(true, true);
    tableView->setEditing(true, true);
    tableView->reloadData();
    for (int section = 0; section < 2; ++section) {
        for (int row = 0; row < numberOfRowsInSection(*tableView, section); ++row) {
            tableView->selectRowAtIndexPath(IndexPath{row, section}, true, UITableViewScrollPosition::none);
            arrTemp.push_back(*entryAt(IndexPath{row, section}));
        }
    }
}

// -- pull to refresh --

void ListController::refreshTableHeaderDidTriggerRefresh() {
    reloadTableViewDataSource();
    startAfter(refreshDuration, [](ListController& screen) { screen.doneLoadingTableViewData(); });
}

void ListController::reloadTableViewDataSource() {
    _reloading = true;
    startReceive();
}

void ListController::doneLoadingTableViewData() {
    arrTemp.clear();
    if (isEditing()) Editing();
    _reloading = false;
    refreshHeaderView->refreshScrollViewDataSourceDidFinishedLoading();
}

bool ListController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) {
    return _reloading;
}

Date ListController::refreshTableHeaderDataSourceLastUpdated(RefreshTableHeaderView&) {
    return std::chrono::system_clock::now();
}

// -- toolbar --

void ListController::logOutCurrentUser() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const char* key :
         {FTPSettingKey::title, FTPSettingKey::host, FTPSettingKey::userName, FTPSettingKey::hostName})
        defaults.removeObjectForKey(key);
    (void)Keychain::shared().removeAccount(FTPSettingKey::password);
    (void)defaults.synchronize();
}

void ListController::dismissBrowser() {
    if (auto navigation = navigationController()) navigation->dismissViewControllerAnimated(true);
}

// -- downloads --

namespace {

constexpr double treeScanDelay = 0.2;
constexpr double treeStepDelay = 0.05;
constexpr double deleteScanDelay = 0.5;
constexpr double deleteEndDelay = 0.4;
constexpr double createListingDelay = 1.0;
constexpr double uploadProgressInterval = 0.1;

// A name that may become one local path component and one step on the server: no separators, no "." or
// "..", nothing that would end an FTP command.
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           !holdsControlByte(name);
}

// The size the listing gives a regular file is the size the server declares for it; anything else (a link,
// whose listed size is the link's own) declares none.
std::optional<std::uint64_t> listedFileSize(const FTPListingEntry& entry) {
    return entry.type == FTPResourceType::file ? entry.size : std::nullopt;
}

// How many folders below top a location lies; both are location texts, doubled slashes allowed.
int levelsBelow(const std::string& location, const std::string& top) {
    const auto segments = [](const std::string& text) {
        int count = 0;
        for (std::size_t index = 0; index < text.size(); ++index)
            if (text[index] != '/' && (index == 0 || text[index - 1] == '/')) ++count;
        return count;
    };
    return segments(location) - segments(top);
}

std::string trimmedFolderName(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

} // namespace

void ListController::fileRowTapped(const FTPListingEntry& entry) {
    // The prompt keeps its entry: a listing arriving meanwhile cannot change what "Yes" downloads.
    downloadEntry = entry;
    alertDownload =
        std::make_shared<UIAlertView>("FTP", "Download " + lowercased(entry.name),
                                      weakAs<UIAlertViewDelegate>(), "Yes", std::vector<std::string>{"No"});
    alertDownload->show();
}

void ListController::didDismissWithButtonIndex(UIAlertView& alertView, int buttonIndex) {
    if (&alertView == alertDownload.get()) {
        alertDownload.reset();
        if (buttonIndex != 0 || !downloadEntry) return;
        networkOperation = downloadSelected;
        arrTemp.clear();
        count = 0;
        const auto entry = *std::exchange(downloadEntry, std::nullopt);
        FTPProgressDisplay::showDeterminate(appDelegate.get(), "Download Progress", entry.name);
        downloadwithFileName(entry.nameBytes, strUrl + "/", listedFileSize(entry), documentsPath());
        return;
    }
    if (&alertView == alertAddFolder.get()) {
        alertAddFolder.reset();
        if (buttonIndex != 1 || !txtFolderName) return;
        txtFolderName->text = trimmedFolderName(txtFolderName->text);
        const std::string name = txtFolderName->text;
        const bool listed = std::any_of(arrDictFolder.begin(), arrDictFolder.end(),
                                        [&](const FTPListingEntry& entry) { return entry.name == name; }) ||
                            std::any_of(arrDictFiles.begin(), arrDictFiles.end(),
                                        [&](const FTPListingEntry& entry) { return entry.name == name; });
        if (name.empty()) {
            presentOkAlert(NSLocalizedString("Add_BlankNameAlert_title"),
                           NSLocalizedString("Add_BlankNameAlert_message"));
        } else if (name == "Private" || listed) {
            presentOkAlert(NSLocalizedString("Add_FileExistAlert_title"),
                           NSLocalizedString("Add_FileExistAlert_message"));
        } else {
            creteFtpDirectory(name);
        }
    }
}

void ListController::btnDownloadClicked() {
    count = 0;
    networkOperation = downloadSelected;
    startDownload(0);
}

void ListController::startDownload(std::int64_t index) {
    showLoading();
    if (index < 0 || index >= static_cast<std::int64_t>(arrTemp.size())) {
        endDownloadRoad();
        return;
    }
    const auto entry = arrTemp[static_cast<std::size_t>(index)];
    ++count;
    if (entry.type == FTPResourceType::file) {
        networkOperation = downloadSelected;
        downloadwithFileName(entry.nameBytes, strUrl + "/", listedFileSize(entry), documentsPath());
        return;
    }
    const auto localFolder = landingPath(documentsPath(), entry.name);
    if (entry.type == FTPResourceType::link || !isPlainName(entry.nameBytes) || !localFolder) {
        // Links are not followed; a name that is no plain name has no place in the documents folder.
        if (!isPlainName(entry.nameBytes)) {
            downloadingName = entry.name;
            noteDownloadFailure(unusableNameReason);
        }
        startDownload(count);
        return;
    }
    networkOperation = downloadScan;
    folderUrl = mainFolder = strUrl + "/" + entry.nameBytes + "/";
    folderPath = *localFolder;
    arrBackUpFolder = {TreeFolder{folderUrl, folderPath}};
    arrScannigFolder.clear();
    isDownloadingFile = false;
    isDataReceived = false;
    foldersMade_.clear();
    creteFolder();
    startAfter(treeScanDelay, [](ListController& screen) { screen.startReceive(); });
}

void ListController::creteFolder() {
    makeLocalFolder(folderPath);
}

void ListController::downloadwithFileName(const std::string& name, const std::string& folderLocation,
                                          std::optional<std::uint64_t> size, const std::string& localFolder) {
    isDownloadingFile = true;
    downloadingName = shownName(name);
    length = static_cast<double>(size.value_or(0));
    dataLength = 0;
    declaredSize_ = DeclaredSize::ofOptional(size);
    startReceiveingFile(folderLocation, name, localFolder);
}

void ListController::startReceiveingFile(const std::string& folderLocation, const std::string& name,
                                         const std::string& localFolder) {
    const auto url = NetworkManager::sharedInstance().smartURLForEntry(folderLocation, name,
                                                                       NetworkManager::EntryKind::file);
    auto file = url ? FTPDownloadFile::create(localFolder, shownName(name), declaredSize_)
                    : Result<FTPDownloadFile>(Error{"no URL"});
    if (!url || !file) {
        // Nothing is fetched; the road goes on as at the end of a file.
        if (url) consoleLog("Download not started: " + file.error().localizedDescription);
        fileDownloadDidEnd(url ? file.error().localizedDescription : unusableNameReason);
        return;
    }
    fileStream.emplace(std::move(*file));
    const auto login = storedFTPCredentials();
    if (networkStream) {
        networkStream->setDelegate({});
        networkStream->close();
        NetworkManager::sharedInstance().didStopNetworkOperation();
    }
    openNetworkStream(CFReadStreamCreateWithFTPURL(*url), login);
    receiveDidStart();
}

void ListController::streamToDownloadFile(NSStreamEvent eventCode) {
    switch (eventCode) {
    case NSStreamEvent::openCompleted:
        updateStatus("Opened connection");
        break;
    case NSStreamEvent::hasBytesAvailable: {
        updateStatus("Receiving");
        auto reader = std::dynamic_pointer_cast<CFReadStream>(networkStream);
        std::uint8_t buffer[CFReadStream::maximumReadLength];
        const long read = reader ? reader->read(buffer, sizeof buffer) : -1;
        if (read == 0) {
            stopReceiveWithStatus(std::nullopt);
        } else if (read < 0) {
            stopReceiveWithStatus("Network read error");
        } else if (!fileStream) {
            stopReceiveWithStatus("File write error");
        } else if (auto written = fileStream->write(buffer, static_cast<std::size_t>(read)); !written) {
            stopReceiveWithStatus(written.error().localizedDescription);
        } else {
            dataLength += static_cast<double>(read);
            // A listed size of 0 (or none) shows no fraction rather than dividing by it.
            if (length > 0)
                FTPProgressDisplay::setFraction(appDelegate.get(),
                                                static_cast<float>(std::min(1.0, dataLength / length)));
        }
        break;
    }
    case NSStreamEvent::errorOccurred:
        stopReceiveWithStatus("Stream open error");
        break;
    case NSStreamEvent::hasSpaceAvailable:
    case NSStreamEvent::endEncountered:
        break;
    }
}

void ListController::fileDownloadDidEnd(const std::optional<std::string>& failure) {
    if (!failure && fileStream) {
        if (auto kept = fileStream->keep(); !kept) {
            consoleLog("Download not kept: " + kept.error().localizedDescription);
            noteDownloadFailure(kept.error().localizedDescription);
        }
    } else if (failure && *failure != "Cancelled" && *failure != "Stream open error") {
        // A refused connection has an alert of its own, and a cancel was the user's.
        noteDownloadFailure(*failure);
    }
    fileStream.reset();
    FTPProgressDisplay::hide(appDelegate.get());
    view()->userInteractionEnabled = true;
    if (networkOperation == downloadScan && sending) {
        if (cnt < static_cast<std::int64_t>(arrScannigFolder.size())) {
            startDownloadingFolders(cnt);
            return;
        }
        arrScannigFolder.clear();
        sending = false;
    }
    if (count < static_cast<std::int64_t>(arrTemp.size())) {
        startDownload(count);
    } else {
        endDownloadRoad();
    }
}

void ListController::endDownloadRoad() {
    isDownloadingFile = false;
    networkOperation = list;
    leaveEditModeIfOn();
    FTPProgressDisplay::hide(appDelegate.get());
    if (!firstDownloadFailure) return;
    const auto [name, reason] = *std::exchange(firstDownloadFailure, std::nullopt);
    const auto others = std::exchange(otherDownloadFailures, 0);
    showDownloadFailure(
        name, others == 0 ? reason : reason + " (and " + std::to_string(others) + " more not downloaded)");
}

void ListController::noteDownloadFailure(const std::string& reason) {
    if (firstDownloadFailure) {
        ++otherDownloadFailures;
    } else {
        firstDownloadFailure = DownloadFailure{downloadingName, reason};
    }
}

void ListController::leaveEditModeIfOn() {
    if (isEditing()) Editing();
}

void ListController::getTheListOfFiles(const std::vector<FTPListingEntry>& entries) {
    if (arrBackUpFolder.empty()) return;
    const auto scanned = arrBackUpFolder.back();
    arrBackUpFolder.pop_back();
    const std::string location = collapsingDoubledSlashes(scanned.location);
    for (const auto& entry : entries) {
        if (entry.name.empty() || entry.name.front() == '.') continue;
        // Links are never entered or fetched: one to ".." would make the walk endless.
        if (entry.type == FTPResourceType::link) continue;
        if (!isPlainName(entry.nameBytes)) {
            downloadingName = shownFolderBelow(location + entry.nameBytes);
            noteDownloadFailure(unusableNameReason);
            continue;
        }
        if (entry.type == FTPResourceType::file) {
            arrScannigFolder.push_back(
                QueuedFile{listedFileSize(entry), location, entry.nameBytes, scanned.localFolder});
            continue;
        }
        const auto localFolder = landingPath(scanned.localFolder, entry.name);
        if (!localFolder) continue;
        if (scanned.level >= deepestTreeLevel) {
            stopTooDeepDownload();
            return;
        }
        makeLocalFolder(*localFolder);
        arrBackUpFolder.push_back(
            TreeFolder{location + entry.nameBytes + "/", *localFolder, scanned.level + 1});
    }
    if (!arrBackUpFolder.empty()) {
        folderUrl = arrBackUpFolder.back().location;
        isDataReceived = false;
        startAfter(treeStepDelay, [](ListController& screen) { screen.startReceive(); });
        return;
    }
    if (!arrScannigFolder.empty()) {
        sending = true;
        cnt = 0;
        startDownloadingFolders(0);
        return;
    }
    if (count < static_cast<std::int64_t>(arrTemp.size())) {
        startDownload(count);
    } else {
        endDownloadRoad();
    }
}

void ListController::makeLocalFolder(const std::string& folder) {
    auto& files = NSFileManager::defaultManager();
    const bool isNew = !files.fileExistsAtPath(folder);
    if (files.createDirectoryAtPath(folder, true) && isNew) foldersMade_.push_back(folder);
}

void ListController::removeEmptyFoldersMade() {
    // Deepest first; a folder that holds anything (a file that arrived, a folder kept) stays.
    for (auto folder = foldersMade_.rbegin(); folder != foldersMade_.rend(); ++folder) {
        std::error_code notEmpty;
        std::filesystem::remove(*folder, notEmpty);
    }
    foldersMade_.clear();
}

void ListController::stopTooDeepDownload() {
    stopTreeDownload("it holds folders more than " + std::to_string(deepestTreeLevel) + " levels deep");
}

void ListController::stopTreeDownload(const std::string& reason) {
    cancelDelayedStarts();
    arrBackUpFolder.clear();
    arrScannigFolder.clear();
    sending = false;
    removeEmptyFoldersMade();
    // Told with the road's other failures, in the one alert at its end.
    downloadingName = lastPathComponent(folderPath);
    noteDownloadFailure(reason);
    endDownloadRoad();
}

void ListController::stopListingCutShort(const std::string& statusText, const std::string& title,
                                         const std::string& told) {
    const auto operation = networkOperation;
    const std::string location = shownLocation();
    scannedEntries_.clear();
    stopReceiveWithStatus(statusText);
    consoleLog("FTP listing of " + location + " ended: " + told);
    if (operation == downloadScan) return stopTreeDownload(told);
    if (operation == deleteScan)
        return stopTreeDeletion(title, "\"" + shownName(path) + "\" was not deleted completely. " + told);
    // Rows of a listing cut short are not shown as if they were the folder.
    arrDictFolder.clear();
    arrDictFiles.clear();
    tableView->reloadData();
    presentOkAlert(title, told);
}

void ListController::startDownloadingFolders(std::int64_t index) {
    const auto queued = arrScannigFolder[static_cast<std::size_t>(index)];
    ++cnt;
    downloadwithFileName(queued.name, queued.folder, queued.fileSize, queued.localFolder);
}

// -- new folder --

void ListController::btnAddNewFolderClicked() {
    alertAddFolder = std::make_shared<UIAlertView>("Add Folder", "", weakAs<UIAlertViewDelegate>(), "Cancel",
                                                   std::vector<std::string>{"OK"});
    alertAddFolder->setAlertViewStyle(UIAlertViewStyle::plainTextInput);
    txtFolderName = alertAddFolder->textFieldAtIndex(0);
    alertAddFolder->show();
}

void ListController::creteFtpDirectory(const std::string& name) {
    const auto folder = NetworkManager::sharedInstance().smartURLForString(strUrl);
    const auto directory = folder ? CFURLCreateCopyAppendingPathComponent(*folder, name, true) : std::nullopt;
    if (!directory) {
        presentOkAlert("!Error", "Invalid Url");
        return;
    }
    const auto login = storedFTPCredentials();
    if (networkStream) {
        networkStream->setDelegate({});
        networkStream->close();
        NetworkManager::sharedInstance().didStopNetworkOperation();
    }
    openNetworkStream(CFWriteStreamCreateWithFTPURL(*directory), login);
    createDidStart();
}

void ListController::createDidStart() {
    activityIndicator->startAnimating();
    NetworkManager::sharedInstance().didStartNetworkOperation();
    startAfter(createListingDelay, [](ListController& screen) { screen.startReceive(); });
}

// -- deletion --

bool ListController::canEditRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    return entryAt(indexPath) != nullptr;
}

void ListController::commitEditingStyle(UITableView&, UITableViewCellEditingStyle style,
                                        const IndexPath& indexPath) {
    const auto* entry = entryAt(indexPath);
    if (style != UITableViewCellEditingStyle::deleteStyle || !entry) return;
    arrTemp = {*entry};
    btnDeleteClicked();
}

void ListController::btnDeleteClicked() {
    alertRemoveController = UIAlertController::alertControllerWithTitle(
        "Delete!", "Do you want to remove? Item(s) will be removed permentaly from " + host + ".",
        UIAlertControllerStyle::alert);
    alertRemoveController->addAction(UIAlertAction::actionWithTitle("No", UIAlertActionStyle::defaultStyle));
    std::weak_ptr<ListController> weakSelf = weakAs<ListController>();
    alertRemoveController->addAction(
        UIAlertAction::actionWithTitle("Yes", UIAlertActionStyle::defaultStyle, [weakSelf](UIAlertAction&) {
            if (auto self = weakSelf.lock()) self->startRemovingFiles();
        }));
    presentViewController(alertRemoveController, true);
}

bool ListController::removeFileFromTheFtp(const std::string& location) {
    // The login goes to the kit apart from the URL, so no password can redirect the command elsewhere.
    const auto url = NetworkManager::sharedInstance().smartURLForString(collapsingDoubledSlashes(location));
    if (!url) return false;
    return CFURLDestroyResource(*url, storedFTPCredentials());
}

bool ListController::removeEntryFromTheFtp(const std::string& folderLocation, const FTPListingEntry& entry) {
    // A link goes itself (DELE), never what it points to.
    const auto kind = entry.type == FTPResourceType::file || entry.type == FTPResourceType::link
                          ? NetworkManager::EntryKind::file
                          : NetworkManager::EntryKind::folder;
    const auto url = NetworkManager::sharedInstance().smartURLForEntry(folderLocation, entry.nameBytes, kind);
    return url && CFURLDestroyResource(*url, storedFTPCredentials());
}

void ListController::startRemovingFiles() {
    arrUndeletedFolder.clear();
    temp = 0;
    scannedFolders_.clear();
    undeletedNames_.clear();
    deletionTold_ = false;
    showLoading();
    for (const auto& entry : arrTemp) {
        // A file's result is not looked at; a folder that holds entries is emptied below.
        const bool isFolder = entry.type != FTPResourceType::file && entry.type != FTPResourceType::link;
        if (removeEntryFromTheFtp(strUrl + "/", entry)) continue;
        if (!isFolder) {
            // Told at the road's end with the folders that stay: the server still has it.
            undeletedNames_.push_back(entry.name);
        } else if (isPlainName(entry.nameBytes)) {
            arrUndeletedFolder.push_back(strUrl + "/" + entry.nameBytes + "/");
        } else {
            undeletedNames_.push_back(entry.name);
        }
    }
    if (arrUndeletedFolder.empty()) {
        tellUndeleted();
        leaveEditModeIfOn();
        startReceive();
        return;
    }
    startRemovingUndelateFolder(0);
}

void ListController::startRemovingUndelateFolder(std::int64_t index) {
    isDataReceived = false;
    networkOperation = deleteScan;
    const std::string& folder = arrUndeletedFolder[static_cast<std::size_t>(index)];
    path = lastPathComponent(folder.substr(0, folder.size() - 1));
    folderUrl = strUrl + "/" + path + "/";
    arrScanningFiles.clear();
    scannedFolders_.insert(collapsingDoubledSlashes(folderUrl));
    startReceive();
    temp = index + 1;
}

void ListController::getThelistOfTheFolder(const std::vector<FTPListingEntry>& entries) {
    const std::string location = collapsingDoubledSlashes(folderUrl);
    bool pushed = false;
    for (const auto& entry : entries) {
        if (entry.name.empty() || entry.name.front() == '.' || !isPlainName(entry.nameBytes)) continue;
        if (entry.type == FTPResourceType::file || entry.type == FTPResourceType::link) {
            (void)removeEntryFromTheFtp(location, entry);
            continue;
        }
        const std::string child = location + entry.nameBytes + "/";
        if (removeFileFromTheFtp(child)) continue;
        if (scannedFolders_.count(child)) {
            // Scanned already and still not removable (no rights): the road does not come back to it.
            undeletedNames_.push_back(entry.name);
            continue;
        }
        if (levelsBelow(child, strUrl) > deepestTreeLevel) {
            stopTooDeepDeletion();
            return;
        }
        arrScanningFiles.push_back(child);
        pushed = true;
    }
    if (!pushed && !arrScanningFiles.empty() && arrScanningFiles.back() == location) {
        if (!removeFileFromTheFtp(location))
            undeletedNames_.push_back(shownName(lastPathComponent(location.substr(0, location.size() - 1))));
        arrScanningFiles.pop_back();
    }
    continueDeleteScan();
}

void ListController::continueDeleteScan() {
    if (!arrScanningFiles.empty()) {
        networkOperation = deleteScan;
        isDataReceived = false;
        folderUrl = arrScanningFiles.back();
        scannedFolders_.insert(folderUrl);
        startAfter(deleteScanDelay, [](ListController& screen) { screen.startReceive(); });
        return;
    }
    if (!removeFileFromTheFtp(strUrl + "/" + path + "/")) undeletedNames_.push_back(shownName(path));
    if (temp < static_cast<std::int64_t>(arrUndeletedFolder.size())) {
        FTPProgressDisplay::hide(appDelegate.get());
        view()->userInteractionEnabled = true;
        cancelDelayedStarts();
        startRemovingUndelateFolder(temp);
        return;
    }
    endDeleteRoad();
}

void ListController::stopTooDeepDeletion() {
    stopTreeDeletion("Folder too deep", "\"" + shownName(path) + "\" holds folders more than " +
                                            std::to_string(deepestTreeLevel) +
                                            " levels deep; it was not deleted completely.");
}

void ListController::stopTreeDeletion(const std::string& title, const std::string& message) {
    cancelDelayedStarts();
    arrScanningFiles.clear();
    // The other selected folders are left as they are.
    temp = static_cast<std::int64_t>(arrUndeletedFolder.size());
    undeletedNames_.push_back(shownName(path));
    deletionTold_ = true;
    presentOkAlert(title, message);
    endDeleteRoad();
}

void ListController::tellUndeleted() {
    if (undeletedNames_.empty()) return;
    std::string names;
    for (const auto& name : std::exchange(undeletedNames_, {}))
        names += (names.empty() ? "" : ", ") + name;
    consoleLog("Not deleted from the server: " + names);
    // A folder too deep has had its own alert.
    if (!std::exchange(deletionTold_, false))
        presentOkAlert("Not deleted", "Not deleted from the server: " + names);
}

void ListController::endDeleteRoad() {
    tellUndeleted();
    isDownloadingFile = false;
    networkOperation = list;
    startAfter(deleteEndDelay, [](ListController& screen) { screen.startReceive(); });
    leaveEditModeIfOn();
}

// -- upload --

void ListController::UploadFile() {
    if (counter >= static_cast<std::int64_t>(arrUploadFiles.size())) {
        if (failedUploads.empty()) {
            dismissBrowser();
            return;
        }
        std::string names;
        for (const auto& name : failedUploads)
            names += (names.empty() ? "" : ", ") + name;
        failedUploads.clear();
        auto alert = UIAlertController::alertControllerWithTitle("Error", "Not uploaded: " + names,
                                                                 UIAlertControllerStyle::alert);
        std::weak_ptr<ListController> weakSelf = weakAs<ListController>();
        alert->addAction(UIAlertAction::actionWithTitle("Ok", UIAlertActionStyle::defaultStyle,
                                                        [weakSelf](UIAlertAction&) {
                                                            if (auto self = weakSelf.lock())
                                                                self->dismissBrowser();
                                                        }));
        presentViewController(alert, true);
        return;
    }
    const std::string& localPath = arrUploadFiles[static_cast<std::size_t>(counter)];
    startSendingFile(strUrl, localPath);
    FTPProgressDisplay::showDeterminate(appDelegate.get(), "Upload Progress", lastPathComponent(localPath));
}

void ListController::startSendingFile(const std::string& location, const std::string& localPath) {
    const auto login = storedFTPCredentials();
    upload(localPath, location, login.userName, login.password);
}

void ListController::upload(const std::string& localPath, const std::string& ftpUrl,
                            const std::string& ftpUsr, const std::string& ftpPass) {
    server = FTPServer::serverWithDestination(ftpUrl, ftpUsr, ftpPass);
    // Made here, before the worker starts, so the progress timer on the main thread sees it.
    client = std::make_shared<FTPClient>();
    progTimer = NSTimer::scheduledTimerWithTimeInterval(uploadProgressInterval, weakAs<ListController>(),
                                                        &ListController::progressTimerFired, true);
    NetworkManager::sharedInstance().didStartNetworkOperation();
    DispatchQueue::global().async([screen = weakAs<ListController>(), uploader = client,
                                   destination = *server,
                                   localPath] { startUploading(localPath, uploader, destination, screen); });
}

void ListController::startUploading(const std::string& localPath, std::shared_ptr<FTPClient> uploader,
                                    FTPServer destination, std::weak_ptr<ListController> screen) {
    // The client blocks this worker until the server has the file or the upload failed.
    const bool succeeded = uploader->uploadFile(localPath, destination);
    DispatchQueue::main().async([screen = std::move(screen), succeeded] {
        if (auto self = screen.lock()) self->uploadFinished(succeeded);
    });
}

void ListController::progressTimerFired(NSTimer&) {
    changeProgress();
}

void ListController::changeProgress() {
    if (client)
        FTPProgressDisplay::setFraction(appDelegate.get(), static_cast<float>(client->progress().progress));
}

void ListController::uploadFinished(bool succeeded) {
    if (progTimer) progTimer->invalidate();
    progTimer.reset();
    FTPProgressDisplay::hide(appDelegate.get());
    NetworkManager::sharedInstance().didStopNetworkOperation();
    const std::string name = lastPathComponent(arrUploadFiles[static_cast<std::size_t>(counter)]);
    if (succeeded) {
        postFTPTrace("Uploaded " + name);
    } else {
        failedUploads.push_back(name);
    }
    server.reset();
    client.reset();
    ++counter;
    UploadFile();
}
