#include "library/HomeViewModel.h"

#include "library/FileSearch.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafeJoin.h"
#include "shared/DocumentsLayout.h"
#include "shared/FileListing.h"
#include "shared/SettingsKeys.h"

#include <algorithm>
#include <chrono>

namespace {

// Sub-folders of the documents folder are listed like recordings.
std::vector<SortableFile> listLocalFolder(const std::string& folder) {
    std::vector<SortableFile> entries;
    for (auto& entry : filesInDirectory(folder)) {
        if (!isListedInDocuments(entry.url.lastPathComponent())) continue;
        if (auto sortable = sortableFileOf(std::move(entry))) entries.push_back(std::move(*sortable));
    }
    return entries;
}

std::vector<SortableFile> listICloudFolder(const std::string& folder) {
    std::vector<SortableFile> entries;
    auto listed = contentsWithAttributesOfDirectoryAtURL(URL::fileURLWithPath(folder, true));
    if (!listed) return entries;
    for (auto& entry : *listed) {
        if (!isListedInICloudFolder(entry.url.lastPathComponent())) continue;
        if (auto sortable = sortableFileOf(std::move(entry))) entries.push_back(std::move(*sortable));
    }
    return entries;
}

// File systems stamp times from a clock that moves in steps of a few milliseconds, so a folder changed
// twice within one step shows one time; times this old tell every later change.
constexpr std::chrono::seconds settledFolderAge{2};

// What tells whether a folder's entries changed (adding, removing or renaming one changes its time of
// modification, replacing the folder its time of creation); none while the times are too recent to tell.
std::optional<std::pair<Date, Date>> settledFolderTimes(const std::string& folder) {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(folder);
    if (!attributes || !attributes->modificationDate ||
        *attributes->modificationDate > std::chrono::system_clock::now() - settledFolderAge)
        return std::nullopt;
    return std::pair{*attributes->modificationDate, attributes->creationDate.value_or(Date::min())};
}

} // namespace

HomeViewModel::HomeViewModel() : durations_(std::make_shared<RecordingDurations>()) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    if (auto stored = defaults.stringForKey(SettingsKey::selectedSortCriteria)) {
        lastSortCriteria = sortCriteriaFromRawValue(*stored).value_or(SortCriteria::date);
    }
    if (defaults.objectForKey(SettingsKey::isAscending)) {
        lastSortAscending = defaults.boolForKey(SettingsKey::isAscending);
    }
    // The cache lives only as long as this model (measurements hold it weakly), so it may call back here.
    durations_->onDurationMeasured = [this](const std::string& path) {
        if (onDurationMeasured) onDurationMeasured(path);
    };
}

void HomeViewModel::setSearchText(const std::string& text) {
    ASSERT_MAIN_THREAD();
    searchText = text;
    filter();
    if (onSearchResultsChanged) onSearchResultsChanged();
}

void HomeViewModel::filter() {
    filteredLocalFiles = filesMatchingSearch(localFiles, searchText);
    filteredICloudFiles = filesMatchingSearch(iCloudFiles, searchText);
}

void HomeViewModel::loadLocalFiles() {
    ASSERT_MAIN_THREAD();
    const std::string& folder = documentsPath();
    if (folder.empty()) return;
    // Taken before the folder is read: a change made meanwhile makes the next comparison fail, not pass.
    lastListingFolderTimes_ = settledFolderTimes(folder);
    localEntries_ = listLocalFolder(folder);
    sortFiles(localEntries_, lastSortCriteria, lastSortAscending);
    publishLocalFiles();
}

void HomeViewModel::reloadLocalFilesIfFolderChanged() {
    ASSERT_MAIN_THREAD();
    const std::string& folder = documentsPath();
    if (folder.empty()) return;
    const auto times = settledFolderTimes(folder);
    if (!times || times != lastListingFolderTimes_) return loadLocalFiles();
    // The entries stay sorted by the order in force: setSort sorts them as it changes it.
    publishLocalFiles();
}

void HomeViewModel::publishLocalFiles() {
    localFiles = filesOf(localEntries_);
    filter();
    if (onLocalFilesChanged) onLocalFilesChanged(localFiles);
}

void HomeViewModel::loadICloudFiles() {
    std::weak_ptr<HomeViewModel> weakSelf = weak_from_this();
    assert(!weakSelf.expired() && "HomeViewModel must be held in a shared_ptr");
    // The generation is taken before the folder is read: a listing started later saw the folder later.
    const std::uint64_t generation = ++iCloudListingsStarted_;
    // Listing and attribute reads happen here, on the caller's thread; the list becomes visible only
    // on the main thread, sorted by the order in force there.
    auto entries = listICloudFolder(iCloudFolderPath());
    DispatchQueue::main().async([weakSelf, generation, entries = std::move(entries)]() mutable {
        if (auto self = weakSelf.lock()) self->publishICloudFiles(generation, std::move(entries));
    });
}

void HomeViewModel::publishICloudFiles(std::uint64_t generation, std::vector<SortableFile> entries) {
    ASSERT_MAIN_THREAD();
    if (generation < newestICloudListingPublished_) return;
    newestICloudListingPublished_ = generation;
    iCloudEntries_ = std::move(entries);
    sortFiles(iCloudEntries_, lastSortCriteria, lastSortAscending);
    iCloudFiles = filesOf(iCloudEntries_);
    filter();
    if (onICloudFilesChanged) onICloudFilesChanged(iCloudFiles);
}

HomeViewModel::TrashMoves HomeViewModel::moveToDeleted(const Files& files) {
    ASSERT_MAIN_THREAD();
    const auto& fileManager = NSFileManager::defaultManager();
    TrashMoves outcome;
    bool mirrorListed = false;
    for (const auto& file : files) {
        mirrorListed = mirrorListed || stringByDeletingLastPathComponent(file->path()) == iCloudFolderPath();
        // A name the trash already holds is kept: this file goes in beside it, numbered.
        auto destination = freePathInFolder(deletedFolderPath(), file->nameWithExtension());
        if (!destination) {
            outcome.failures.push_back("no free name in the trash for " + file->path());
        } else if (auto moved = fileManager.moveItemAtPath(file->path(), *destination); !moved) {
            outcome.failures.push_back(moved.error().localizedDescription);
        } else {
            outcome.moved.push_back(file);
            continue;
        }
        consoleLog("Move failed: " + outcome.failures.back());
    }
    loadLocalFiles();
    if (mirrorListed) loadICloudFiles();
    return outcome;
}

void HomeViewModel::setSort(SortCriteria criteria, bool ascending) {
    ASSERT_MAIN_THREAD();
    lastSortCriteria = criteria;
    lastSortAscending = ascending;
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(rawValue(criteria), SettingsKey::selectedSortCriteria);
    defaults.setBool(ascending, SettingsKey::isAscending);
    sortFiles(localEntries_, criteria, ascending);
    sortFiles(iCloudEntries_, criteria, ascending);
    localFiles = filesOf(localEntries_);
    iCloudFiles = filesOf(iCloudEntries_);
    filter();
    if (onLocalFilesChanged) onLocalFilesChanged(localFiles);
    if (defaults.boolForKey(SettingsKey::iCloudSync) && onICloudFilesChanged)
        onICloudFilesChanged(iCloudFiles);
}

RenameOutcome HomeViewModel::renameLocalFile(const std::string& path, const std::string& newName) {
    ASSERT_MAIN_THREAD();
    auto outcome = rename(localFiles, documentsPath(), path, newName);
    if (outcome.status == RenameStatus::renamed || outcome.status == RenameStatus::moveFailed)
        loadLocalFiles();
    return outcome;
}

RenameOutcome HomeViewModel::renameICloudFile(const std::string& path, const std::string& newName) {
    ASSERT_MAIN_THREAD();
    auto outcome = rename(iCloudFiles, iCloudFolderPath(), path, newName);
    if (outcome.status == RenameStatus::renamed || outcome.status == RenameStatus::moveFailed)
        loadICloudFiles();
    return outcome;
}

RenameOutcome HomeViewModel::rename(const Files& listed, const std::string& folder, const std::string& path,
                                    const std::string& newName) {
    auto found = std::find_if(listed.begin(), listed.end(),
                              [&path](const auto& file) { return file->path() == path; });
    if (found == listed.end()) return {RenameStatus::notListed, {}, {}, {}};
    const std::string formerName = (*found)->nameWithExtension();
    auto target = safeJoin(folder, newName + "." + lowercased((*found)->url.pathExtension()));
    if (!target) return {RenameStatus::invalidName, {}, {}, {}};
    const auto& fileManager = NSFileManager::defaultManager();
    // Anything under the target name counts as taken, a link whose target is gone included.
    if (fileManager.attributesOfItemAtPath(*target)) return {RenameStatus::nameTaken, {}, {}, {}};
    if (auto moved = fileManager.moveItemAtPath((*found)->path(), *target); !moved) {
        return {RenameStatus::moveFailed, {}, {}, moved.error().localizedDescription};
    }
    return {RenameStatus::renamed, formerName, *target, {}};
}

FileRowTexts HomeViewModel::rowTexts(const File& file) {
    ASSERT_MAIN_THREAD();
    return fileRowTexts(file, durations_->durationOf(file.path()));
}
