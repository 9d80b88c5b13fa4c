/*
 * Lands a finished download. The server's name is cleaned into a visible one, and the size is
 * checked against any declared size. The file then moves to a hidden staging name in the folder
 * and is renamed under its name by the taken-name rule. It may also be copied to iCloud, and its
 * landing is announced. Each failure removes the temporary or staged file still held.
 */
#include "shared/LandDownload.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/DownloadFile.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/SafeJoin.h"
#include "platform/foundation/TransientFileName.h"
#include "platform/foundation/URL.h"
#include "shared/AppServices.h"
#include "shared/DocumentsLayout.h"
#include "shared/SettingsKeys.h"

#include <cerrno>

namespace {

// Stem for a name the documents folder never lists; the cleaned name's extension is kept after it.
constexpr std::string_view fallbackStem = "Download";
// Another writer may take the free name between the look and the move; it is looked for again this often.
constexpr int freeNameAttempts = 5;

bool isC0OrDelete(unsigned char byte) {
    return byte < 0x20 || byte == 0x7f;
}

// U+0080 to U+009F, written in UTF-8 as C2 80 to C2 9F.
bool isC1At(std::string_view text, std::size_t index) {
    // The && order reads the second byte only after the bounds check, so a lone 0xC2 at the end is
    // kept, not read past.
    return static_cast<unsigned char>(text[index]) == 0xc2 && index + 1 < text.size() &&
           static_cast<unsigned char>(text[index + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[index + 1]) <= 0x9f;
}

std::string withoutControlCharacters(std::string_view name) {
    std::string kept;
    for (std::size_t index = 0; index < name.size(); ++index) {
        if (isC1At(name, index)) {
            // Skipping the second byte here means both bytes of a C1 character are dropped.
            ++index;
            continue;
        }
        if (!isC0OrDelete(static_cast<unsigned char>(name[index]))) kept += name[index];
    }
    return kept;
}

// A "/" in a server's name is a letter there and a folder separator here: it lands as U+FF0F "／".
std::string withSlashesAsLetters(std::string_view name) {
    std::string landed;
    for (const char character : name)
        landed += character == '/' ? std::string_view("\xEF\xBC\x8F") : std::string_view(&character, 1);
    return landed;
}

Result<std::string> moveUnderName(const std::string& staged, const std::string& folder,
                                  const std::string& name, TakenName takenName) {
    const auto& files = NSFileManager::defaultManager();
    // keepLocalFile tries the exact name once and never numbers it, so a taken name comes back as
    // an error.
    if (takenName == TakenName::keepLocalFile) {
        const auto target = safeJoin(folder, name);
        if (!target)
            return Error{"\"" + name + "\" cannot be a file name in " + lastPathComponent(folder), EINVAL};
        if (auto moved = files.moveItemAtPath(staged, *target); !moved) {
            // EEXIST is reworded to name the file and folder but keeps its code, so callers can
            // still tell a taken name apart.
            if (moved.error().code == EEXIST)
                return Error{"\"" + name + "\" exists already in " + lastPathComponent(folder), EEXIST};
            return moved.error();
        }
        return *target;
    }
    for (int attempt = 0; attempt < freeNameAttempts; ++attempt) {
        const auto target = freePathInFolder(folder, name);
        // A folder with no free name ends the search early. That case and running out of attempts
        // both give the EEXIST error below.
        if (!target) break;
        auto moved = files.moveItemAtPath(staged, *target);
        if (moved) return *target;
        // Only a lost race for the name is retried. Any other failure returns now, and
        // landDownload removes the staged file.
        if (moved.error().code != EEXIST) return moved.error();
    }
    return Error{"No free name for " + name + " in " + lastPathComponent(folder), EEXIST};
}

void copyToICloud(const std::string& landed, ICloudCopy copy) {
    if (copy != ICloudCopy::whileICloudSyncIsOn) return;
    // The caller's rule and the user's iCloudSync setting must both allow the copy. Without
    // services or readable contents, the copy is skipped.
    if (!NSUserDefaults::standardUserDefaults().boolForKey(SettingsKey::iCloudSync)) return;
    auto services = appServices();
    auto contents = NSFileManager::defaultManager().contentsAtPath(landed);
    if (services && contents) services->savetoIcloudFile(lastPathComponent(landed), std::move(*contents));
}

// A hidden place in folder for a file on its way in: a name removeUnfinishedDownloads knows.
std::string stagingPath(const std::string& folder) {
    return folder + "/" + transientFileName(TransientRoad::download);
}

} // namespace

std::string visibleFileName(std::string_view serverName) {
    // Example: "..a/b.txt" has no control characters, becomes "..a／b.txt", then loses its leading
    // dots to give "a／b.txt".
    std::string name = withSlashesAsLetters(withoutControlCharacters(serverName));
    // Nothing but dots names no file: it stays "" for safeJoin to refuse.
    if (name.find_first_not_of('.') == std::string::npos) return {};
    name.erase(0, name.find_first_not_of('.'));
    if (isListedInDocuments(name)) return name;
    const std::string extension = pathExtension(name);
    // Example: a refused "X.zip" becomes "Download.zip", and a refused name without an extension
    // becomes plain "Download".
    return std::string(fallbackStem) + (extension.empty() ? "" : "." + extension);
}

std::optional<std::string> landingPath(const std::string& folder, std::string_view serverName) {
    return safeJoin(folder, visibleFileName(serverName));
}

Result<std::string> landDownload(const std::string& temporaryPath, const std::string& folder,
                                 const std::string& name, DeclaredSize declared, LandingRules rules) {
    const auto& files = NSFileManager::defaultManager();
    const std::string visible = visibleFileName(name);
    // landingPath works out the visible name again from the raw one. A refused name removes the
    // temporary file before anything lands.
    if (!landingPath(folder, name)) {
        (void)files.removeItemAtPath(temporaryPath);
        return Error{"\"" + name + "\" cannot be a file name in " + lastPathComponent(folder), EINVAL};
    }
    if (declared.bytes) {
        std::int64_t size = -1;
        if (const auto attributes = files.attributesOfItemAtPath(temporaryPath);
            attributes && attributes->size)
            size = *attributes->size;
        // An unreadable size stays -1 and also fails. Example: 1000 bytes declared and 998 on disk
        // removes the file and returns EIO.
        if (size < 0 || static_cast<std::uint64_t>(size) != *declared.bytes) {
            (void)files.removeItemAtPath(temporaryPath);
            const std::string got = size < 0 ? "no" : std::to_string(size);
            return Error{bytesArrivedOfDeclared(got, *declared.bytes), EIO};
        }
    }
    const std::string staged = stagingPath(folder);
    if (auto moved = files.moveItemAtPath(temporaryPath, staged); !moved) {
        (void)files.removeItemAtPath(temporaryPath);
        return moved.error();
    }
    // The cleaned name is the one that lands, not the server's, and the path returned may carry a
    // number.
    auto landed = moveUnderName(staged, folder, visible, rules.takenName);
    if (!landed) {
        (void)files.removeItemAtPath(staged);
        return landed;
    }
    // Runs only after a successful landing, with the path actually written.
    copyToICloud(*landed, rules.iCloudCopy);
    NSNotificationCenter::defaultCenter().postNotificationName(DownloadDidLandNotification, nullptr,
                                                               {{"path", *landed}});
    return landed;
}

Result<std::string> landDownloadedData(const Data& bytes, const std::string& folder, const std::string& name,
                                       LandingRules rules) {
    // Written as every download is, so a kill leaves no name of its own behind. Said of the file being
    // saved: the staging name and the folders it lies in mean nothing to a user.
    auto file = DownloadFile::create(folder);
    if (!file) return errorFromErrno("Cannot save " + name, file.error().code);
    if (auto written = file->append(bytes.data(), bytes.size()); !written)
        return errorFromErrno("Cannot save " + name, written.error().code);
    auto staged = file->keep();
    if (!staged) return errorFromErrno("Cannot save " + name, staged.error().code);
    // The number of bytes written is the declared size, so landDownload checks the file on disk
    // against bytes.size().
    return landDownload(*staged, folder, name, DeclaredSize::of(bytes.size()), rules);
}

std::size_t removeDownloadsLeftInDataFolder() {
    return removeUnfinishedDownloads(documentsPath()) +
           removeUnfinishedDownloads(ApplicationHome::path() + "/tmp");
}
