/*
 * Resolves the documents folder and its two special subfolders once and decides, per folder, which
 * entries are listed. It also finds a non-clashing path for a new file. The listing rules differ:
 * the documents list compares names without their extension, the mirror compares whole names, and
 * the trash hides only hidden entries and .DS_Store.
 */
#include "shared/DocumentsLayout.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/foundation/Shared.h"

namespace {

constexpr char iCloudFolderName[] = "ICloud";
constexpr char deletedFolderName[] = "Deleted";
constexpr char finderMetadataName[] = ".DS_Store";
// Enough for any folder a person fills by hand; a folder past it is refused rather than searched on.
constexpr int highestNumberTried = 10000;

std::string documentsSubfolder(const std::string& name) {
    // With no documents folder, both special paths are "" too, never a bare relative "ICloud" or
    // "Deleted".
    return documentsPath().empty() ? std::string() : stringByAppendingPathComponent(documentsPath(), name);
}

bool isTaken(const std::string& path) {
    // Anything whose attributes can be read counts as taken, including a folder or a link.
    return NSFileManager::defaultManager().attributesOfItemAtPath(path).ok();
}

} // namespace

const std::string& documentsPath() {
    static const Shared<std::string> path([] {
        auto urls = NSFileManager::defaultManager().URLsForDirectory(SearchPathDirectory::documentDirectory);
        return urls.empty() ? std::string() : urls.front().path();
    }());
    return *path;
}

const std::string& iCloudFolderPath() {
    static const Shared<std::string> path(documentsSubfolder(iCloudFolderName));
    return *path;
}

const std::string& deletedFolderPath() {
    static const Shared<std::string> path(documentsSubfolder(deletedFolderName));
    return *path;
}

bool isListedInDocuments(const std::string& nameWithExtension) {
    const std::string name = stringByDeletingPathExtension(nameWithExtension);
    // ".hidden.m4a" loses its extension to become ".hidden" and is left out; "ICloud.caf" is left
    // out as well.
    return !name.starts_with(".") && name != iCloudFolderName && name != deletedFolderName &&
           name != finderMetadataName;
}

bool isListedInICloudFolder(const std::string& nameWithExtension) {
    if (nameWithExtension == iCloudFolderName || nameWithExtension == deletedFolderName ||
        nameWithExtension == finderMetadataName)
        return false;
    // Here "Deleted.mp3" is listed, since only the exact special names are dropped above.
    return !stringByDeletingPathExtension(nameWithExtension).starts_with(".");
}

bool isListedInTrash(const std::string& nameWithExtension) {
    return nameWithExtension != finderMetadataName && !nameWithExtension.starts_with(".");
}

std::optional<std::string> freePathInFolder(const std::string& folder, const std::string& name,
                                            std::string_view numberSeparator) {
    auto path = safeJoin(folder, name);
    // A refused name returns none at once. A free first choice is returned unchanged, without a
    // number.
    if (!path || !isTaken(*path)) return path;
    const std::string extension = pathExtension(name);
    const std::string stem = stringByDeletingPathExtension(name);
    for (int number = 1; number <= highestNumberTried; ++number) {
        std::string candidate = stem;
        // With the default separator, a taken "take.m4a" leads to trying "take 1.m4a", then "take
        // 2.m4a", and so on.
        candidate.append(numberSeparator).append(std::to_string(number));
        if (!extension.empty()) candidate += "." + extension;
        // A candidate that safeJoin refuses is skipped, and the next number is tried.
        path = safeJoin(folder, candidate);
        if (path && !isTaken(*path)) return path;
    }
    return std::nullopt;
}
