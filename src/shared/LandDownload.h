#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"

#include <string>
#include <string_view>

// What happens when the name a download lands under is taken already.
enum class TakenName {
    nextFreeName,  // the first free of "stem 1.ext", "stem 2.ext", ... (freePathInFolder)
    keepLocalFile, // the file already there stays; the download is dropped and the error says so (EEXIST)
};

// Whether the landed file is also saved as an iCloud document (under the name it landed under).
enum class ICloudCopy {
    none,
    whileICloudSyncIsOn, // only while the "iCloudSync" setting is on
};

struct LandingRules {
    TakenName takenName = TakenName::nextFreeName;
    ICloudCopy iCloudCopy = ICloudCopy::none;
};

// The name a file called serverName lands under: control characters (C0, DEL and C1) are dropped, then
// leading dots, so the file is neither hidden nor unprintable; a name the documents folder never lists
// ("Deleted", "ICloud" and the like) becomes "Download" with the name's extension. A name left empty or
// made only of dots gives "", and a name holding "/" stays as it is, for safeJoin to refuse.
std::string visibleFileName(std::string_view serverName);

// Posted on the landing thread once a download has landed; userInfo "path": the path it got. The library
// shows the new file, the device says so.
extern const std::string DownloadDidLandNotification;

// Puts a finished download (a temporary file anywhere) into folder under visibleFileName(name), never
// replacing a file: first into the folder under a hidden name (a copy when the temporary file lies on
// another file system), then renamed in one step to its name, so nothing half-written shows under a real
// name. A taken name follows rules.takenName; only a taken name moves on to the next free one, any other
// failure is the error. A name safeJoin refuses fails before anything is written, so nothing lands
// outside folder. The temporary file is gone afterwards either way. Returns the path written, after
// posting DownloadDidLandNotification.
Result<std::string> landDownload(const std::string& temporaryPath, const std::string& folder,
                                 const std::string& name, LandingRules rules = {});

// As landDownload, for a download held in memory.
Result<std::string> landDownloadedData(const Data& bytes, const std::string& folder, const std::string& name,
                                       LandingRules rules = {});
