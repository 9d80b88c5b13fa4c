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

namespace {
StoredFile readStoredText(int folder, const std::string& folderPath, const std::string& name,
                          std::optional<mode_t> privateMode, const StoredTextTaker& take) {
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
    // Never more than the reader takes: a huge (or sparse) file is refused before it fills memory.
    auto contents = readOpenFile(file.get(), path, maximumJSONBytes);
    std::string damage = "is damaged";
    if (!contents && contents.error().code == EFBIG) {
        damage = "is larger than " + std::to_string(maximumJSONBytes / (1024 * 1024)) + " MB";
    } else if (!contents) {
        return leftInPlace("cannot be read: " + contents.error().localizedDescription);
    } else if (take(*contents)) {
        StoredFile stored;
        stored.status.state = StoredFileState::present;
        return stored;
    }
    auto aside = moveAsideUnreadable(path);
    if (!aside) return leftInPlace(damage + " and could not be moved aside");
    StoredFile stored;
    stored.status = {StoredFileState::unreadable, path + " " + damage + " and was moved aside to " + *aside,
                     true};
    return stored;
}

// The file a read gives, holding the JSON object its text holds.
template <class Read> StoredFile readObject(const Read& read) {
    nlohmann::json object;
    StoredFile stored = read([&object](std::string_view text) {
        auto parsed = parseStoredObject(text);
        if (parsed) object = std::move(*parsed);
        return parsed.has_value();
    });
    if (stored.status.state == StoredFileState::present) stored.object = std::move(object);
    return stored;
}
} // namespace

StoredFile readStoredFile(int folder, const std::string& folderPath, const std::string& name,
                          std::optional<mode_t> privateMode) {
    return readObject([&](const StoredTextTaker& take) {
        return readStoredText(folder, folderPath, name, privateMode, take);
    });
}

StoredFile readStoredFileAt(const std::string& path, std::optional<mode_t> privateMode,
                            const StoredTextTaker& take) {
    std::string folderPath = stringByDeletingLastPathComponent(path);
    if (folderPath.empty()) folderPath = ".";
    FileDescriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        if (errno == ENOENT) return {};
        return unreadableStoredFile(folderPath + " cannot be opened: " + std::strerror(errno));
    }
    return readStoredText(folder.get(), folderPath, lastPathComponent(path), privateMode, take);
}

StoredFile readStoredFileAt(const std::string& path, std::optional<mode_t> privateMode) {
    return readObject([&](const StoredTextTaker& take) { return readStoredFileAt(path, privateMode, take); });
}

void logUnreadableStoredFile(const std::string& store, const StoredFile& file) {
    if (file.status.state != StoredFileState::unreadable) return;
    consoleLog(store + " could not be read: " + file.status.reason +
               (file.placeIsFree ? "; it starts empty" : "; changes last until the application ends"));
}
