#include "shared/SaveUnderFreeName.h"

#include "shared/DocumentsLayout.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/SafeJoin.h"

#include <cerrno>
#include <string_view>

Result<std::string> saveUnderFreeName(const std::string& folder, const std::string& name, const Data& bytes) {
    if (!safeJoin(folder, name)) return Error{"\"" + name + "\" cannot be a file name in " + folder, EINVAL};
    const auto& files = NSFileManager::defaultManager();
    const std::string staging = folder + "/.saving-" + NSUUID().UUIDString();
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (auto written = writeFileAtomically(staging, contents); !written) return written.error();
    Error failure{"No free name for " + name + " in " + folder, EEXIST};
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
