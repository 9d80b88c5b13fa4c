#include "platform/foundation/HeldDataFolder.h"

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace {

struct Held {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

std::mutex heldMutex;
std::optional<Held> held;
bool movedTold = false;
std::function<void(const std::string&)> movedObserver;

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

} // namespace

void HeldDataFolder::hold(const std::string& path, dev_t device, ino_t inode) {
    std::lock_guard lock(heldMutex);
    held = Held{normal(path), device, inode};
    movedTold = false;
}

void HeldDataFolder::release(dev_t device, ino_t inode) {
    std::lock_guard lock(heldMutex);
    if (held && held->device == device && held->inode == inode) held.reset();
}

bool HeldDataFolder::isHeldOrAbove(const std::string& path) {
    const auto folder = current();
    return folder && isInside(folder->path, normal(path));
}

Error HeldDataFolder::movedError() {
    const auto folder = current();
    return Error{"the data folder " + (folder ? folder->path : std::string("?")) +
                     " moved away while the device ran; nothing is made or written at its old path",
                 ESTALE};
}

void HeldDataFolder::setMovedObserver(std::function<void(const std::string& heldPath)> observer) {
    std::lock_guard lock(heldMutex);
    movedObserver = std::move(observer);
}

Result<void> HeldDataFolder::checkWriteIn(const std::string& path) {
    const auto folder = current();
    if (!folder || !isInside(normal(path), folder->path)) return {};
    struct stat status {};
    if (::stat(folder->path.c_str(), &status) == 0 && status.st_dev == folder->device &&
        status.st_ino == folder->inode)
        return {};
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(heldMutex);
        if (!movedTold) observer = movedObserver;
        movedTold = true;
    }
    if (observer) observer(folder->path);
    return movedError();
}
