#include "library/HomeViewModel.h"

#include "foundation/FileListing.h"
#include "foundation/Globals.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SafeJoin.h"
#include "settings/SettingsKeys.h"

#include <algorithm>

namespace {

std::string iCloudFolderPath() { return documentsPath() + "/ICloud"; }

// The documents folder leaves out, by the name without extension, hidden entries and the special
// folders (so a recording named Deleted.mp3 is not listed either); sub-folders stay.
std::vector<SortableFile> listLocalFolder(const std::string& folder) {
    std::vector<SortableFile> entries;
    for (auto& file : filesInDirectory(folder)) {
        const std::string name = stringByDeletingPathExtension(file->nameWithExtension());
        if (name.starts_with(".") || name == "ICloud" || name == "Deleted" || name == ".DS_Store") continue;
        if (auto entry = sortableFileIfExists(std::move(file))) entries.push_back(std::move(*entry));
    }
    return entries;
}

// The mirror leaves out the special names as whole names, and hidden entries.
std::vector<SortableFile> listICloudFolder(const std::string& folder) {
    std::vector<SortableFile> entries;
    auto names = NSFileManager::defaultManager().contentsOfDirectoryAtPath(folder);
    if (!names) return entries;
    for (const auto& name : *names) {
        if (name == "ICloud" || name == ".DS_Store" || name == "Deleted") continue;
        auto file = std::make_shared<File>(URL::fileURLWithPath(folder + "/" + name));
        if (stringByDeletingPathExtension(name).starts_with(".")) continue;
        if (auto entry = sortableFileIfExists(std::move(file))) entries.push_back(std::move(*entry));
    }
    return entries;
}

} // namespace

HomeViewModel::HomeViewModel() {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    if (auto stored = defaults.stringForKey(SettingsKey::selectedSortCriteria)) {
        lastSortCriteria = sortCriteriaFromRawValue(*stored).value_or(SortCriteria::date);
    }
    if (defaults.objectForKey(SettingsKey::isAscending)) {
        lastSortAscending = defaults.boolForKey(SettingsKey::isAscending);
    }
}

void HomeViewModel::loadLocalFiles() {
    const std::string& folder = documentsPath();
    if (folder.empty()) return;
    localEntries_ = listLocalFolder(folder);
    sortFiles(localEntries_, lastSortCriteria, lastSortAscending);
    localFiles = filesOf(localEntries_);
    if (onLocalFilesChanged) onLocalFilesChanged(localFiles);
}

void HomeViewModel::loadICloudFiles() {
    std::weak_ptr<HomeViewModel> weakSelf = weak_from_this();
    assert(!weakSelf.expired() && "HomeViewModel must be held in a shared_ptr");
    // Listing and attribute reads happen here, on the caller's thread; the list becomes visible only
    // on the main thread, sorted by the order in force there.
    auto entries = listICloudFolder(iCloudFolderPath());
    DispatchQueue::main().async([weakSelf, entries = std::move(entries)]() mutable {
        if (auto self = weakSelf.lock()) self->publishICloudFiles(std::move(entries));
    });
}

void HomeViewModel::publishICloudFiles(std::vector<SortableFile> entries) {
    ASSERT_MAIN_THREAD();
    iCloudEntries_ = std::move(entries);
    sortFiles(iCloudEntries_, lastSortCriteria, lastSortAscending);
    iCloudFiles = filesOf(iCloudEntries_);
    if (onICloudFilesChanged) onICloudFilesChanged(iCloudFiles);
}

void HomeViewModel::moveToDeleted(const std::vector<std::shared_ptr<File>>& files) {
    const auto& fileManager = NSFileManager::defaultManager();
    for (const auto& file : files) {
        // The move never replaces: a name the trash already holds leaves the file where it is.
        (void)fileManager.moveItemAtPath(file->path(), deletedFolderPath() + "/" + file->nameWithExtension());
    }
    loadLocalFiles();
}

void HomeViewModel::setSort(SortCriteria criteria, bool ascending) {
    lastSortCriteria = criteria;
    lastSortAscending = ascending;
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(rawValue(criteria), SettingsKey::selectedSortCriteria);
    defaults.setBool(ascending, SettingsKey::isAscending);
    sortFiles(localEntries_, criteria, ascending);
    sortFiles(iCloudEntries_, criteria, ascending);
    localFiles = filesOf(localEntries_);
    iCloudFiles = filesOf(iCloudEntries_);
    if (onLocalFilesChanged) onLocalFilesChanged(localFiles);
    if (defaults.boolForKey(SettingsKey::iCloudSync) && onICloudFilesChanged) onICloudFilesChanged(iCloudFiles);
}

RenameOutcome HomeViewModel::renameLocalFile(const std::string& path, const std::string& newName) {
    auto outcome = rename(localFiles, documentsPath(), path, newName);
    if (outcome.status == RenameStatus::renamed || outcome.status == RenameStatus::moveFailed) loadLocalFiles();
    return outcome;
}

RenameOutcome HomeViewModel::renameICloudFile(const std::string& path, const std::string& newName) {
    auto outcome = rename(iCloudFiles, iCloudFolderPath(), path, newName);
    if (outcome.status == RenameStatus::renamed || outcome.status == RenameStatus::moveFailed) loadICloudFiles();
    return outcome;
}

RenameOutcome HomeViewModel::rename(const std::vector<std::shared_ptr<File>>& listed, const std::string& folder,
                                    const std::string& path, const std::string& newName) {
    auto found = std::find_if(listed.begin(), listed.end(), [&path](const auto& file) { return file->path() == path; });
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
