#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A name beside `name` that nothing else uses yet, opened for writing; none when none could be made.
std::pair<FileDescriptor, std::string> createTemporaryIn(int directory, const std::string& name) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = name + ".";
        for (int index = 0; index < 6; ++index)
            temporary.push_back(letters[pick(random)]);
        FileDescriptor file(::openat(directory, temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.isOpen() || errno != EEXIST) return {std::move(file), temporary};
    }
    errno = EEXIST;
    return {FileDescriptor(), name};
}

} // namespace

Result<void> writeFileAtomicallyIn(int directory, const std::string& directoryPath, const std::string& name,
                                   std::string_view contents, mode_t mode) {
    // Only while the data folder's path still leads to the folder held: never into one that took its place.
    if (auto allowed = HeldDataFolder::checkWriteIn(directoryPath); !allowed)
        return Error{"Cannot write " + stringByAppendingPathComponent(directoryPath, name) + ": " +
                         allowed.error().localizedDescription,
                     allowed.error().code};
    auto [file, temporary] = createTemporaryIn(directory, name);
    const std::string temporaryPath = stringByAppendingPathComponent(directoryPath, temporary);
    if (!file.isOpen()) return errorFromErrno("Cannot create " + temporaryPath, errno);
    auto fail = [&, &temporary = temporary](const std::string& action) {
        const int saved = errno;
        ::unlinkat(directory, temporary.c_str(), 0);
        return errorFromErrno(action + " " + temporaryPath, saved);
    };
    if (::fchmod(file.get(), mode) != 0) return fail("Cannot set the mode of");
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t count = ::write(file.get(), contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR) continue;
            return fail("Cannot write");
        }
        if (count == 0) {
            errno = EIO;
            return fail("Cannot write");
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file.get()) != 0) return fail("Cannot flush");
    if (::renameat(directory, temporary.c_str(), directory, name.c_str()) != 0) return fail("Cannot rename");
    ::fsync(directory); // the rename itself reaches the disk; a folder that cannot be flushed still holds it
    return {};
}

Result<void> writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode) {
    std::string folder = stringByDeletingLastPathComponent(path);
    if (folder.empty()) folder = ".";
    // Asked first, so that a data folder gone from its path is told as moved, not as missing.
    if (auto allowed = HeldDataFolder::checkWriteIn(folder); !allowed)
        return Error{"Cannot write " + path + ": " + allowed.error().localizedDescription,
                     allowed.error().code};
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen())
        return errorFromErrno("Cannot open the folder " + lastPathComponent(folder), errno);
    return writeFileAtomicallyIn(directory.get(), folder, lastPathComponent(path), contents, mode);
}

Result<std::string> readOpenFile(int file, const std::string& path, std::optional<std::size_t> limit) {
    struct stat status {};
    const std::string name = lastPathComponent(path);
    if (::fstat(file, &status) != 0) return errorFromErrno("Cannot read " + name, errno);
    if (!S_ISREG(status.st_mode)) return Error{"Cannot read " + name + ": it is not a regular file", EINVAL};
    const auto tooLarge = [&] {
        return Error{"Cannot read " + name + ": it is larger than " + std::to_string(*limit) + " bytes",
                     EFBIG};
    };
    if (limit && status.st_size > 0 && static_cast<std::uintmax_t>(status.st_size) > *limit)
        return tooLarge();
    std::string contents;
    char buffer[1 << 16];
    while (true) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        if (count == 0) return contents;
        if (count < 0) {
            if (errno == EINTR) continue;
            return errorFromErrno("Cannot read " + name, errno);
        }
        contents.append(buffer, static_cast<std::size_t>(count));
        // A file that grows while it is read stops at the limit too.
        if (limit && contents.size() > *limit) return tooLarge();
    }
}

Result<std::string> readWholeFile(const std::string& path, SymbolicLinks links) {
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == SymbolicLinks::refuse ? O_NOFOLLOW : 0);
    FileDescriptor file(::open(path.c_str(), flags));
    if (!file.isOpen()) return errorFromErrno("Cannot open " + lastPathComponent(path), errno);
    return readOpenFile(file.get(), path);
}

int openPrivateFileForAppending(const std::string& path) {
    if (!HeldDataFolder::checkWriteIn(stringByDeletingLastPathComponent(path))) {
        errno = ESTALE;
        return -1;
    }
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!file.isOpen()) return -1;
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return -1;
    if (!S_ISREG(status.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    if ((status.st_mode & 07777) != 0600 && ::fchmod(file.get(), 0600) != 0) return -1;
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
    return file.release();
}

Result<std::string> moveAsideUnreadable(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char timestamp[32];
    std::strftime(timestamp, sizeof timestamp, "%Y%m%d-%H%M%S", &local);
    // An earlier file moved aside in the same second is kept too.
    for (int copy = 1; copy < 100; ++copy) {
        const std::string aside =
            path + ".unreadable-" + timestamp + (copy == 1 ? "" : "-" + std::to_string(copy));
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
        if (errno == EINVAL) { // a file system without no-replace renames
            struct stat status {};
            if (::lstat(aside.c_str(), &status) == 0) continue;
            if (::rename(path.c_str(), aside.c_str()) == 0) return aside;
        }
        if (errno != EEXIST) return errorFromErrno("Cannot move aside " + path, errno);
    }
    return errorFromErrno("Cannot move aside " + path, EEXIST);
}
