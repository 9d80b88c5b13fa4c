/*
 * Carries out the file manager's calls directly on POSIX and Linux system calls: listing folders
 * with per-entry statx attributes, existence checks, folder creation, moves, copies and removals.
 * Each call that creates or moves something first asks HeldDataFolder whether writing at the
 * target is allowed, and folder creation also refuses to make a held folder's path again. A move
 * tries a no-replace rename and, across file systems, falls back to copyItem followed by removal
 * of the source; copyItemAtPath shares the same copyItem. copyItem recurses through folders and
 * removes a partial copy when it fails. Error texts name items by their last path component only.
 */
#include "platform/foundation/NSFileManager.h"

#include "platform/foundation/DirectoryEntry.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileTime.h"
#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/Shared.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Anything that is not a regular file, folder or link keeps the default type other. Birth and
// modification dates are set only when statx reports them in stx_mask, because not every file
// system records a birth time.
FileAttributes attributesFrom(const struct statx& status) {
    FileAttributes attributes;
    if (S_ISREG(status.stx_mode))
        attributes.type = FileType::regular;
    else if (S_ISDIR(status.stx_mode))
        attributes.type = FileType::directory;
    else if (S_ISLNK(status.stx_mode))
        attributes.type = FileType::symbolicLink;
    attributes.size = static_cast<std::int64_t>(status.stx_size);
    if (status.stx_mask & STATX_BTIME) attributes.creationDate = FileTime::of(status.stx_btime).date();
    if (status.stx_mask & STATX_MTIME) attributes.modificationDate = FileTime::of(status.stx_mtime).date();
    return attributes;
}

// Closes the stream when the handle leaves scope, so every early return from a listing releases
// it. Copying is deleted so one stream is never closed twice.
struct DirectoryHandle {
    DIR* directory;
    explicit DirectoryHandle(DIR* value) : directory(value) {}
    ~DirectoryHandle() {
        if (directory) ::closedir(directory);
    }
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
};

// Messages name items by name, never by their whole path (which would show the data folder's place).
std::string named(const std::string& path) {
    return lastPathComponent(path);
}

// "a.mp3 into Deleted" when the name stays, "a.mp3 to b.mp3" when it changes.
std::string fromTo(const std::string& source, const std::string& destination) {
    // Only the last components are compared, so the same name in two different folders takes the
    // "into" form, which names the destination's parent folder.
    if (named(source) == named(destination))
        return named(source) + " into " + named(stringByDeletingLastPathComponent(destination));
    return named(source) + " to " + named(destination);
}

// Copies one regular file; the target is created with O_EXCL, so an existing one is never touched.
Result<void> copyRegularFile(const std::string& source, const std::string& destination, mode_t mode) {
    FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) return errorFromErrno("Cannot open " + named(source), errno);
    // mode & 07777 keeps the permission, setuid, setgid and sticky bits of st_mode and drops its
    // file type bits. The process umask still applies at creation.
    FileDescriptor output(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777));
    if (output.get() < 0) return errorFromErrno("Cannot create " + named(destination), errno);
    // The 64 KiB stack buffer holds one chunk at a time, and each chunk is written out in full
    // before the next read.
    char buffer[1 << 16];
    while (true) {
        const ssize_t count = ::read(input.get(), buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            // A read interrupted by a signal is retried and is not treated as a failure.
            if (errno == EINTR) continue;
            // errno is saved before unlink, which may overwrite it, so the reported error stays
            // the read's own. The half-written target is removed.
            const int saved = errno;
            ::unlink(destination.c_str());
            return errorFromErrno("Cannot read " + named(source), saved);
        }
        // write may take fewer bytes than asked, so written advances until the chunk is out.
        // Example: count 65536 and a first write of 40000 leaves 25536 bytes, written from buffer
        // + 40000.
        for (ssize_t written = 0; written < count;) {
            const ssize_t part =
                ::write(output.get(), buffer + written, static_cast<std::size_t>(count - written));
            if (part < 0) {
                if (errno == EINTR) continue;
                const int saved = errno;
                ::unlink(destination.c_str());
                return errorFromErrno("Cannot write " + named(destination), saved);
            }
            written += part;
        }
    }
    // fsync makes the data durable before success is reported. If it fails, the copy is removed
    // like any other failed copy.
    if (::fsync(output.get()) != 0) {
        const int saved = errno;
        ::unlink(destination.c_str());
        return errorFromErrno("Cannot flush " + named(destination), saved);
    }
    return {};
}

// Whether path lies inside folder (a copy of folder there would copy itself without end).
bool liesInside(const std::string& path, const std::string& folder) {
    std::error_code error;
    // weakly_canonical resolves links and dot segments in the existing part of each path, so a
    // destination that is not yet created can still be compared. Any error answers false.
    const auto inner = std::filesystem::weakly_canonical(path, error);
    if (error) return false;
    const auto outer = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    const auto relative = inner.lexically_relative(outer);
    // Example: path /d/Music/sub against folder /d/Music gives "sub", which is inside. The folder
    // itself gives ".", which also counts as inside. /d/Other gives "../Other", which is outside.
    return !relative.empty() && *relative.begin() != "..";
}

// Copies a file, link or whole folder to a destination that does not exist yet. A folder copy that fails
// part of the way removes what it made, so a failed copy leaves nothing behind.
Result<void> copyItem(const std::string& source, const std::string& destination) {
    struct stat status {};
    // lstat rather than stat, so a symbolic link is copied as a link and not as the item it points
    // to.
    if (::lstat(source.c_str(), &status) != 0) return errorFromErrno("Cannot read " + named(source), errno);
    if (S_ISLNK(status.st_mode)) {
        // A link's st_size is the length of its target. The extra byte lets readlink fill the
        // buffer without cutting the target short. length is the real size, since readlink writes
        // no terminating null.
        std::string target(static_cast<std::size_t>(status.st_size) + 1, '\0');
        const ssize_t length = ::readlink(source.c_str(), target.data(), target.size());
        if (length < 0) return errorFromErrno("Cannot read link " + named(source), errno);
        target.resize(static_cast<std::size_t>(length));
        if (::symlink(target.c_str(), destination.c_str()) != 0)
            return errorFromErrno("Cannot create " + named(destination), errno);
        return {};
    }
    // Anything that is neither a link nor a folder goes through copyRegularFile with the source's
    // mode.
    if (!S_ISDIR(status.st_mode)) return copyRegularFile(source, destination, status.st_mode);
    // The owner's read, write and search bits are added so the contents can be written in even
    // when the source folder is read-only. The exact mode is set by chmod only after all contents
    // are in.
    if (::mkdir(destination.c_str(), (status.st_mode & 07777) | S_IRWXU) != 0)
        return errorFromErrno("Cannot create " + named(destination), errno);
    auto copyContents = [&]() -> Result<void> {
        // Listed through the shared manager, so hidden entries are included and "." and ".." are
        // not.
        auto entries = NSFileManager::defaultManager().contentsOfDirectoryAtPath(source);
        if (!entries) return entries.error();
        for (const auto& name : *entries) {
            // Each entry recurses into copyItem, and the first failure ends the loop and is
            // returned.
            auto copied = copyItem(source + "/" + name, destination + "/" + name);
            if (!copied) return copied;
        }
        if (::chmod(destination.c_str(), status.st_mode & 07777) != 0)
            return errorFromErrno("Cannot set the mode of " + named(destination), errno);
        return {};
    };
    auto copied = copyContents();
    // On any failure inside the folder, the whole new folder is removed. Errors from that cleanup
    // are ignored so that the first error is the one reported.
    if (!copied) {
        std::error_code ignored;
        std::filesystem::remove_all(destination, ignored);
    }
    return copied;
}

} // namespace

// Made once on the first call; a function-local static is initialized only once, even when first
// calls come at the same time.
NSFileManager& NSFileManager::defaultManager() {
    static Shared<NSFileManager> manager;
    return *manager;
}

// The kind is not looked at: the answer is the application's Documents folder, marked as a
// directory URL.
std::vector<URL> NSFileManager::URLsForDirectory(SearchPathDirectory) const {
    return {URL::fileURLWithPath(ApplicationHome::documentsDirectory(), true)};
}

Result<std::vector<std::string>> NSFileManager::contentsOfDirectoryAtPath(const std::string& path) const {
    DirectoryHandle handle(::opendir(path.c_str()));
    if (!handle.directory)
        return errorFromErrno("The folder \"" + lastPathComponent(path) + "\" could not be read", errno);
    std::vector<std::string> names;
    // errno is cleared first because readdir returns null both at the end and on an error, and
    // only a changed errno tells the two apart.
    errno = 0;
    while (dirent* entry = ::readdir(handle.directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    if (errno != 0)
        return errorFromErrno("The folder \"" + lastPathComponent(path) + "\" could not be read", errno);
    return names;
}

// Builds on the attribute listing and keeps only the URLs, which are moved out of the entries.
Result<std::vector<URL>> NSFileManager::contentsOfDirectoryAtURL(const URL& directory) const {
    auto entries = contentsWithAttributesOfDirectoryAtURL(directory);
    if (!entries) return entries.error();
    std::vector<URL> urls;
    urls.reserve(entries->size());
    for (auto& entry : *entries)
        urls.push_back(std::move(entry.url));
    return urls;
}

Result<std::vector<DirectoryEntry>> contentsWithAttributesOfDirectoryAtURL(const URL& directory) {
    const std::string folder = directory.path();
    DirectoryHandle handle(::opendir(folder.c_str()));
    if (!handle.directory)
        return errorFromErrno("The folder \"" + lastPathComponent(folder) + "\" could not be read", errno);
    // Entries are looked up relative to the open folder's descriptor rather than by joining path
    // strings.
    const int folderDescriptor = ::dirfd(handle.directory);
    std::vector<DirectoryEntry> entries;
    errno = 0;
    while (dirent* found = ::readdir(handle.directory)) {
        const std::string name = found->d_name;
        if (name == "." || name == "..") continue;
        FileAttributes attributes;
        bool exists = true;
        struct statx status {};
        // The entry itself is examined with AT_SYMLINK_NOFOLLOW. If statx fails, for example
        // because the entry was removed after readdir, the entry is still listed with default
        // attributes and exists false.
        if (::statx(folderDescriptor, found->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                    &status) == 0) {
            attributes = attributesFrom(status);
        } else {
            exists = false;
        }
        bool isDirectory = exists && S_ISDIR(status.stx_mode);
        // A link is followed with fstatat. The URL is marked as a directory when the target is a
        // folder, and a dangling link is listed with exists false.
        if (exists && attributes.type == FileType::symbolicLink) {
            struct stat target {};
            exists = ::fstatat(folderDescriptor, found->d_name, &target, 0) == 0;
            isDirectory = exists && S_ISDIR(target.st_mode);
        }
        entries.push_back(
            DirectoryEntry{URL::fileURLWithPath(stringByAppendingPathComponent(folder, name), isDirectory),
                           attributes, exists});
        // errno is cleared on each round because statx and fstatat may set it, which would
        // otherwise look like a readdir error after the loop.
        errno = 0;
    }
    if (errno != 0)
        return errorFromErrno("The folder \"" + lastPathComponent(folder) + "\" could not be read", errno);
    return entries;
}

Result<FileAttributes> NSFileManager::attributesOfItemAtPath(const std::string& path) const {
    struct statx status {};
    // With AT_FDCWD a relative path is taken from the working directory. AT_SYMLINK_NOFOLLOW
    // describes a link itself, not its target.
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) != 0)
        return errorFromErrno("The file \"" + lastPathComponent(path) + "\" couldn't be opened", errno);
    return attributesFrom(status);
}

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
    bool isDirectory = false;
    return fileExistsAtPath(path, isDirectory);
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool& isDirectory) const {
    struct stat status {};
    // stat follows links. Any failure, not only a missing item, answers false and leaves
    // isDirectory untouched.
    if (::stat(path.c_str(), &status) != 0) return false;
    isDirectory = S_ISDIR(status.st_mode);
    return true;
}

bool NSFileManager::isReadableFileAtPath(const std::string& path) const {
    // access checks against the real user and group IDs, and it also answers true for a readable
    // folder.
    return ::access(path.c_str(), R_OK) == 0;
}

Result<void> NSFileManager::createDirectoryAtPath(const std::string& path,
                                                  bool withIntermediateDirectories) const {
    // Names the folder that could not be made, which may be one on the way.
    const auto failure = [](const std::string& folder, int error) {
        return errorFromErrno("Cannot create folder " + named(folder), error);
    };
    // A data folder moved away or removed is not made again at its path, nor written in once another stands
    // there.
    const auto refused = [](const std::string& folder) {
        const Error moved = HeldDataFolder::goneError();
        return Error{"Cannot create folder " + named(folder) + ": " + moved.localizedDescription, moved.code};
    };
    // The full path is checked before anything is made, so a refused call creates nothing.
    if (auto allowed = HeldDataFolder::checkWriteIn(path); !allowed) return refused(path);
    if (!withIntermediateDirectories) {
        // A held path, or one above a held folder, that no longer exists is refused instead of
        // being made again. If it still exists, mkdir below fails with EEXIST.
        if (HeldDataFolder::isHeldOrAbove(path)) {
            struct stat status {};
            if (::stat(path.c_str(), &status) != 0) return refused(path);
        }
        if (::mkdir(path.c_str(), privateFolderMode) != 0) return failure(path, errno);
        return {};
    }
    // Each missing folder on the way is made as the last one is; those already there are left as they are.
    std::filesystem::path step;
    // Builds the path one component at a time: for /a/b/c, step is /, then /a, /a/b and /a/b/c. A
    // trailing slash gives an empty last part, which is skipped.
    for (const auto& part : std::filesystem::path(path)) {
        step /= part;
        if (part.empty()) continue;
        struct stat status {};
        // Folders that already exist are passed over, so the held check applies only to components
        // that would be created.
        if (::stat(step.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) continue;
        if (HeldDataFolder::isHeldOrAbove(step)) return refused(step);
        // EEXIST is tolerated so that a component made meanwhile by someone else does not fail the
        // call. The stat below decides the result.
        if (::mkdir(step.c_str(), privateFolderMode) != 0 && errno != EEXIST) return failure(step, errno);
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return failure(path, errno);
    // If the last component exists but is not a folder, for example a file of that name, the call
    // fails with EEXIST.
    if (!S_ISDIR(status.st_mode)) return failure(path, EEXIST);
    return {};
}

Result<void> NSFileManager::moveItemAtPath(const std::string& source, const std::string& destination) const {
    const auto failure = [&](int error) {
        return errorFromErrno("Cannot move " + fromTo(source, destination), error);
    };
    // The destination is checked against held folders before anything changes.
    if (auto allowed = HeldDataFolder::checkWriteIn(destination); !allowed)
        return Error{"Cannot move " + fromTo(source, destination) + ": " +
                         allowed.error().localizedDescription,
                     allowed.error().code};
    // RENAME_NOREPLACE makes the kernel refuse an existing destination with EEXIST. That error
    // reaches failure below.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    const int renameError = errno;
    struct stat status {};
    if (renameError == EINVAL || renameError == ENOSYS) {
        // Either the move itself is impossible (a folder into itself), or the file system has no
        // no-replace renames: an ordinary rename after checking the target answers both, without copying.
        if (::lstat(destination.c_str(), &status) == 0) return failure(EEXIST);
        if (::rename(source.c_str(), destination.c_str()) == 0) return {};
        return failure(errno);
    }
    // Any error other than EXDEV, including EEXIST, ends the move.
    if (renameError != EXDEV) return failure(renameError);
    // Another file system: copy without replacing, then remove the original.
    if (::lstat(destination.c_str(), &status) == 0) return failure(EEXIST);
    // A folder moved into its own subtree would copy itself without end, so it is reported as
    // EINVAL.
    if (liesInside(destination, source)) return failure(EINVAL);
    auto copied = copyItem(source, destination);
    if (!copied) return copied;
    // The source is removed only after a complete copy. If that removal fails, the copy stays in
    // place and the error is returned.
    return removeItemAtPath(source);
}

Result<void> NSFileManager::copyItemAtPath(const std::string& source, const std::string& destination) const {
    if (auto allowed = HeldDataFolder::checkWriteIn(destination); !allowed)
        return Error{"Cannot copy " + fromTo(source, destination) + ": " +
                         allowed.error().localizedDescription,
                     allowed.error().code};
    struct stat status {};
    // An existing destination, even a dangling link, is refused with EEXIST before anything is
    // copied.
    if (::lstat(destination.c_str(), &status) == 0)
        return errorFromErrno("Cannot copy " + fromTo(source, destination), EEXIST);
    if (liesInside(destination, source))
        return errorFromErrno("Cannot copy " + fromTo(source, destination), EINVAL);
    return copyItem(source, destination);
}

Result<void> NSFileManager::removeItemAtPath(const std::string& path) const {
    std::error_code error;
    // remove_all does not follow links; it removes folders together with their contents and
    // returns how many items it removed.
    const auto removed = std::filesystem::remove_all(path, error);
    if (error) return Error{"Cannot remove " + named(path) + ": " + error.message(), error.value()};
    // A count of zero means nothing was at the path, which is reported as ENOENT rather than as
    // success.
    if (removed == 0) return errorFromErrno("Cannot remove " + named(path), ENOENT);
    return {};
}

std::optional<Data> NSFileManager::contentsAtPath(const std::string& path) const {
    auto contents = readWholeFile(path);
    // Any read failure becomes none, and its cause is dropped.
    if (!contents) return std::nullopt;
    return dataFromString(*contents);
}

bool NSFileManager::createFileAtPath(const std::string& path, const Data& contents) const {
    // The bytes are viewed as chars through a non-owning string_view and passed to
    // writeFileAtomically. Only success or failure is returned.
    return writeFileAtomically(
               path, std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()))
        .ok();
}
