#include "recording/SyncedFiles.h"

#include <filesystem>
#include <mutex>
#include <sys/stat.h>

namespace {
std::mutex syncedMutex;
std::vector<SyncedFile> synced;
} // namespace

extern "C" int __real_fsync(int descriptor);

extern "C" int __wrap_fsync(int descriptor) {
    std::error_code error;
    const auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
    struct stat status {};
    if (!error && ::fstat(descriptor, &status) == 0) {
        std::lock_guard lock(syncedMutex);
        synced.push_back(
            {path.string(), static_cast<std::uintmax_t>(status.st_size), status.st_dev, status.st_ino});
    }
    return __real_fsync(descriptor);
}

std::vector<SyncedFile> syncsOf(const std::string& path) {
    const std::string wanted = std::filesystem::weakly_canonical(path).string();
    struct stat status {};
    const bool there = ::stat(path.c_str(), &status) == 0;
    std::lock_guard lock(syncedMutex);
    std::vector<SyncedFile> matching;
    for (const SyncedFile& file : synced)
        if (file.path == wanted || (there && file.device == status.st_dev && file.inode == status.st_ino))
            matching.push_back(file);
    return matching;
}

void forgetSyncedFiles() {
    std::lock_guard lock(syncedMutex);
    synced.clear();
}
