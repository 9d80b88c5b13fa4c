#include "platform/foundation/StoredObject.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<nlohmann::json> parseStoredObject(std::string_view text) {
    auto parsed = readJSON(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    return parsed;
}

StoredFile unreadableStoredFile(std::string reason) {
    StoredFile file;
    file.status = {StoredFileState::unreadable, std::move(reason)};
    file.placeIsFree = false;
    return file;
}

StoredFile readStoredFile(int folder, const std::string& folderPath, const std::string& name,
                          std::optional<mode_t> privateMode) {
    const std::string path = stringByAppendingPathComponent(folderPath, name);
    const auto leftInPlace = [&path](const std::string& why) {
        return unreadableStoredFile(path + " " + why + "; it is left as it is");
    };
    FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen()) {
        const int error = errno;
        if (error == ENOENT) return {};
        if (error == ELOOP) return leftInPlace("is a symbolic link");
        return leftInPlace(std::string("cannot be opened: ") + std::strerror(error));
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return leftInPlace(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(status.st_mode)) return leftInPlace("is not a regular file");
    if (status.st_uid != ::geteuid()) return leftInPlace("belongs to another user");
    if (privateMode && (status.st_mode & 07777) != *privateMode && ::fchmod(file.get(), *privateMode) != 0)
        return leftInPlace(std::string("cannot be made private: ") + std::strerror(errno));
    auto contents = readOpenFile(file.get(), path);
    if (!contents) return leftInPlace("cannot be read: " + contents.error().localizedDescription);
    StoredFile stored;
    if (auto object = parseStoredObject(*contents)) {
        stored.status.state = StoredFileState::present;
        stored.object = std::move(*object);
        return stored;
    }
    auto aside = moveAsideUnreadable(path);
    if (!aside) return leftInPlace("is damaged and could not be moved aside");
    stored.status = {StoredFileState::unreadable, path + " is damaged and was moved aside to " + *aside};
    return stored;
}

StoredFile readStoredFileAt(const std::string& path, std::optional<mode_t> privateMode) {
    std::string folderPath = stringByDeletingLastPathComponent(path);
    if (folderPath.empty()) folderPath = ".";
    FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        if (errno == ENOENT) return {};
        return unreadableStoredFile(folderPath + " cannot be opened: " + std::strerror(errno));
    }
    return readStoredFile(folder.get(), folderPath, lastPathComponent(path), privateMode);
}

void logUnreadableStoredFile(const std::string& store, const StoredFile& file) {
    if (file.status.state != StoredFileState::unreadable) return;
    consoleLog(store + " could not be read: " + file.status.reason +
               (file.placeIsFree ? "; it starts empty" : "; changes last until the application ends"));
}
