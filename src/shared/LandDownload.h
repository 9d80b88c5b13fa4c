#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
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

// The size a service declared for the file it sends (a header, its listing, its metadata), or its word
// that it declared none. Every road says which: a body cut short without a Content-Length ends like a
// whole one, and only this size tells them apart.
struct DeclaredSize {
    std::optional<std::uint64_t> bytes;

    static DeclaredSize of(std::uint64_t count) { return DeclaredSize{count}; }
    static DeclaredSize ofOptional(std::optional<std::uint64_t> count) { return DeclaredSize{count}; }
    // A negative count is no size: nothing is declared.
    static DeclaredSize ofOptional(std::optional<std::int64_t> count) {
        if (!count || *count < 0) return DeclaredSize{};
        return DeclaredSize{static_cast<std::uint64_t>(*count)};
    }
    // For a listing that reads an absent size as 0: 0 and below declare nothing.
    static DeclaredSize ofPositive(std::int64_t count) {
        return count > 0 ? DeclaredSize{static_cast<std::uint64_t>(count)} : DeclaredSize{};
    }
    static DeclaredSize none() { return DeclaredSize{}; }
};

struct LandingRules {
    TakenName takenName = TakenName::nextFreeName;
    ICloudCopy iCloudCopy = ICloudCopy::none;
};

// The name a file or folder called serverName lands under, on every road: control characters (C0, DEL
// and C1) are dropped, each "/" (a letter in a server's name, a separator here) becomes U+FF0F "／", then
// leading dots go, so the entry is neither hidden, unprintable nor in another folder; a name the documents
// folder never lists ("Deleted", "ICloud" and the like) becomes "Download" with the name's extension, so no
// download lands in the trash or the iCloud mirror. A name left empty or made only of dots gives "", for
// safeJoin to refuse.
std::string visibleFileName(std::string_view serverName);

// Where an entry called serverName lands in folder: safeJoin of visibleFileName. Every road joins the
// files and the folders it downloads through it, and asks it before a download whether the name can land.
// None for a name safeJoin refuses.
std::optional<std::string> landingPath(const std::string& folder, std::string_view serverName);

// Posted on the landing thread once a download has landed; userInfo "path": the path it got. The library
// shows the new file, the device says so.
inline constexpr char DownloadDidLandNotification[] = "QuorvaneDownloadDidLand";

// Puts a finished download (a temporary file anywhere) into folder under visibleFileName(name), never
// replacing a file: first into the folder under a hidden name (a copy when the temporary file lies on
// another file system), then renamed in one step to its name, so nothing half-written shows under a real
// name. A file whose size is not the declared one (where one was declared) is not landed: the error
// (EIO) names both sizes. A taken name follows rules.takenName; only a taken name moves on to the next
// free one, any other failure is the error. A name safeJoin refuses fails before anything is written, so
// nothing lands outside folder. The temporary file is gone afterwards either way. Returns the path
// written, after posting DownloadDidLandNotification.
Result<std::string> landDownload(const std::string& temporaryPath, const std::string& folder,
                                 const std::string& name, DeclaredSize declared, LandingRules rules = {});

// As landDownload, for a download held in memory: the size declared is the size of bytes.
Result<std::string> landDownloadedData(const Data& bytes, const std::string& folder, const std::string& name,
                                       LandingRules rules = {});

// Removes what unfinished downloads of an earlier run left in the data folder (Documents and the folders
// below it, and tmp/: removeUnfinishedDownloads). Called at start, once the data folder is held and judged
// the user's own, before anything downloads. Returns how many files went.
std::size_t removeDownloadsLeftInDataFolder();
