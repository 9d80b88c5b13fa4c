#include "shared/SaveUnderFreeName.h"

#include "shared/DocumentsLayout.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <string_view>

Result<std::string> saveUnderFreeName(const std::string& folder, const std::string& name, const Data& bytes) {
    if (!safeJoin(folder, name))
        return Error{"\"" + name + "\" cannot be a file name in " + lastPathComponent(folder), EINVAL};
    const auto& files = NSFileManager::defaultManager();
    const std::string staging = folder + "/.saving-" + NSUUID().UUIDString();
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Said of the file being saved: the staging name and the folders it lies in mean nothing to a user.
    if (auto written = writeFileAtomically(staging, contents); !written)
        return errorFromErrno("Cannot save " + name, written.error().code);
    Error failure{"No free name for " + name + " in " + lastPathComponent(folder), EEXIST};
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto destination = freePathInFolder(folder, name);
        if (!destination) break;
        auto moved = files.moveItemAtPath(staging, *destination);
        if (moved) return *destination;
        failure = moved.error();
        // Only a name taken between the look and the move is worth another look.
        if (failure.code != EEXIST) break;
    }
    (void)files.removeItemAtPath(staging);
    return failure;
}
