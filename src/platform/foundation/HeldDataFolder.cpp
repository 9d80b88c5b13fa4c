#include "platform/foundation/HeldDataFolder.h"

#include "platform/foundation/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

struct Held {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    // The folder itself (O_PATH): whether it still exists anywhere, wherever its path leads.
    std::shared_ptr<FileDescriptor> itself;
};

std::mutex heldMutex;
std::optional<Held> held;
bool goneTold = false;
std::function<void(const std::string&, HeldDataFolder::Departure)> goneObserver;

std::string normal(const std::string& path) {
    std::error_code ignored;
    std::string text = std::filesystem::absolute(path, ignored).lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool isInside(const std::string& path, const std::string& folder) {
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) &&
                              (folder == "/" || path[folder.size()] == '/'));
}

std::optional<Held> current() {
    std::lock_guard lock(heldMutex);
    return held;
}

// The folder device/inode at path, opened to be looked at later; none when path no longer leads to it.
std::shared_ptr<FileDescriptor> openItself(const std::string& path, dev_t device, ino_t inode) {
    auto itself = std::make_shared<FileDescriptor>(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (!itself->isOpen() || ::fstat(itself->get(), &status) != 0 || status.st_dev != device ||
        status.st_ino != inode)
        return nullptr;
    return itself;
}

HeldDataFolder::Departure departureOf(const Held& folder) {
    struct stat status {};
    // A folder removed keeps its inode while a descriptor holds it, with no link left to it.
    if (folder.itself && ::fstat(folder.itself->get(), &status) == 0 && status.st_nlink == 0)
        return HeldDataFolder::Departure::removed;
    return HeldDataFolder::Departure::moved;
}

} // namespace

void HeldDataFolder::hold(const std::string& path, dev_t device, ino_t inode) {
    const std::string normalPath = normal(path);
    auto itself = openItself(normalPath, device, inode);
    std::lock_guard lock(heldMutex);
    held = Held{normalPath, device, inode, std::move(itself)};
    goneTold = false;
}

void HeldDataFolder::release(dev_t device, ino_t inode) {
    std::lock_guard lock(heldMutex);
    if (held && held->device == device && held->inode == inode) held.reset();
}

bool HeldDataFolder::isHeldOrAbove(const std::string& path) {
    const auto folder = current();
    return folder && isInside(folder->path, normal(path));
}

Error HeldDataFolder::goneError() {
    const auto folder = current();
    const std::string named = "the data folder " + (folder ? folder->path : std::string("?"));
    if (folder && departureOf(*folder) == Departure::removed)
        return Error{named + " was removed while the device ran; nothing is made or written at its path",
                     ESTALE};
    return Error{named + " moved away while the device ran; nothing is made or written at its old path",
                 ESTALE};
}

void HeldDataFolder::setGoneObserver(
    std::function<void(const std::string& heldPath, Departure how)> observer) {
    std::lock_guard lock(heldMutex);
    goneObserver = std::move(observer);
}

Result<void> HeldDataFolder::checkWriteIn(const std::string& path) {
    const auto folder = current();
    if (!folder || !isInside(normal(path), folder->path)) return {};
    struct stat status {};
    if (::stat(folder->path.c_str(), &status) == 0 && status.st_dev == folder->device &&
        status.st_ino == folder->inode)
        return {};
    std::function<void(const std::string&, Departure)> observer;
    {
        std::lock_guard lock(heldMutex);
        if (!goneTold) observer = goneObserver;
        goneTold = true;
    }
    if (observer) observer(folder->path, departureOf(*folder));
    return goneError();
}
