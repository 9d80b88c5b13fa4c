#include "platform/security/Keychain.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/StoredObject.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr const char* fileName = "keychain.json";

// Why the open keychain folder may not be used; "" when it may. Fixes its mode only once it is known to be
// ours: a folder of this user's. The file inside is checked by the stores' one reader.
std::string checkOwnedAndPrivateFolder(int descriptor, const std::string& path) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return path + " cannot be read: " + std::strerror(errno);
    if (!S_ISDIR(status.st_mode)) return path + " is not a folder";
    if (status.st_uid != ::geteuid()) return path + " belongs to another user";
    if ((status.st_mode & 07777) != privateFolderMode && ::fchmod(descriptor, privateFolderMode) != 0)
        return path + " cannot be made private: " + std::strerror(errno);
    return "";
}

std::string openingFailure(const std::string& path, int error) {
    if (error == ELOOP || error == ENOTDIR) return path + " is a symbolic link or not what it should be";
    return path + " cannot be opened: " + std::strerror(error);
}

FileDescriptor openFolder(const std::string& directory) {
    return FileDescriptor(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}
} // namespace

Keychain::Keychain(std::string directory) : directory_(std::move(directory)) {
    load();
}

Keychain& Keychain::shared() {
    static Shared<Keychain> keychain(ApplicationHome::keychainDirectory());
    return *keychain;
}

void Keychain::resetShared() {
    Keychain& keychain = shared();
    std::lock_guard lock(keychain.mutex_);
    keychain.directory_ = ApplicationHome::keychainDirectory();
    keychain.load();
}

void Keychain::load() {
    StoredFile file = readFile();
    logUnreadableStoredFile("Keychain", file);
    items_ = std::move(file.object);
    status_ = std::move(file.status);
    savesToFile_ = file.placeIsFree;
}

StoredFile Keychain::readFile() const {
    FileDescriptor folder = openFolder(directory_);
    if (!folder.isOpen()) {
        if (errno == ENOENT) return {};
        return unreadableStoredFile(openingFailure(directory_, errno) + "; it is left as it is");
    }
    if (auto problem = checkOwnedAndPrivateFolder(folder.get(), directory_); !problem.empty())
        return unreadableStoredFile(problem + "; it is left as it is");
    return readStoredFile(folder.get(), directory_, fileName, privateFileMode);
}

bool Keychain::save(const nlohmann::json& items) {
    // Not even its folder in a data folder that took the place of the one held.
    if (auto allowed = HeldDataFolder::checkWriteIn(directory_); !allowed) {
        consoleLog("Keychain could not be saved: " + allowed.error().localizedDescription);
        return false;
    }
    if (::mkdir(directory_.c_str(), privateFolderMode) != 0 && errno != EEXIST) {
        consoleLog("Keychain folder could not be created: " + directory_);
        return false;
    }
    FileDescriptor folder = openFolder(directory_);
    std::string problem = folder.isOpen() ? checkOwnedAndPrivateFolder(folder.get(), directory_)
                                          : openingFailure(directory_, errno);
    if (!problem.empty()) {
        consoleLog("Keychain could not be saved: " + problem);
        return false;
    }
    // A secret that is not UTF-8 is kept with replacement characters rather than failing every save.
    const auto text = items.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto written = writeFileAtomicallyIn(folder.get(), directory_, fileName, text, privateFileMode);
    if (!written) consoleLog("Keychain could not be saved: " + written.error().localizedDescription);
    return written.ok();
}

StoredFileStatus Keychain::fileStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string Keychain::filePath() const {
    std::lock_guard lock(mutex_);
    return directory_ + "/" + fileName;
}

std::optional<std::string> Keychain::stringForAccount(const std::string& account) const {
    std::lock_guard lock(mutex_);
    auto found = items_.find(account);
    if (found == items_.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool Keychain::setString(const std::string& value, const std::string& account) {
    std::lock_guard lock(mutex_);
    nlohmann::json changed = items_;
    changed[account] = value;
    return saveChange(std::move(changed));
}

bool Keychain::removeAccount(const std::string& account) {
    std::lock_guard lock(mutex_);
    if (!items_.contains(account)) return true;
    nlohmann::json changed = items_;
    changed.erase(account);
    return saveChange(std::move(changed));
}

// Memory follows the file: a change that is not saved leaves the secrets as the file still has them, so
// a passcode that was not stored does not open the lock for the rest of the run. A keychain whose file
// could not be read keeps its changes in memory (they last until the application ends), as it says.
bool Keychain::saveChange(nlohmann::json changed) {
    if (!savesToFile_) {
        items_ = std::move(changed);
        lastChangeSaved_ = false;
        return false;
    }
    lastChangeSaved_ = save(changed);
    if (lastChangeSaved_) items_ = std::move(changed);
    return lastChangeSaved_;
}

bool Keychain::lastChangeSaved() const {
    std::lock_guard lock(mutex_);
    return lastChangeSaved_;
}
