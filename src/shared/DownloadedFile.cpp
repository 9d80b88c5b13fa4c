/*
 * Moves a finished download into a folder without replacing any file. It first moves the download
 * to a hidden staging name in the folder, then makes up to three tries to rename it to a free
 * name.
 */
#include "shared/DownloadedFile.h"

#include "shared/DocumentsLayout.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/foundation/URL.h"

#include <cerrno>

Result<std::string> keepDownloadedFile(const std::string& temporaryPath, const std::string& folder,
                                       const std::string& name) {
    if (!safeJoin(folder, name))
        return Error{"\"" + name + "\" cannot be a file name in " + lastPathComponent(folder)};
    const auto& files = NSFileManager::defaultManager();
    // The UUID keeps downloads into the same folder from sharing one staging name, and the leading
    // dot keeps that name hidden.
    const std::string hidden = folder + "/.download-" + NSUUID().UUIDString();
    auto moved = files.moveItemAtPath(temporaryPath, hidden);
    // A failure here returns at once, and nothing has been placed in the folder.
    if (!moved) return moved.error();
    // Another file may take the free name between the look and the move; then the next one is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto destination = freePathInFolder(folder, name);
        if (!destination) {
            moved = Error{"No free name for " + name + " in " + lastPathComponent(folder)};
            break;
        }
        moved = files.moveItemAtPath(hidden, *destination);
        if (moved) return *destination;
        // Only EEXIST, a name taken between the look and the move, earns another try. Any other
        // error, including the no-free-name error above, leaves the loop, and the hidden file is
        // removed.
        if (moved.error().code != EEXIST) break;
    }
    (void)files.removeItemAtPath(hidden);
    return moved.error();
}
