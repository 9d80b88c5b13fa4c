#include "platform/foundation/DownloadFile.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/TransientFileName.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> unnamedFilesAllowed{true};

// Another writer may take a free name between the look and the link; it is looked for again this often.
constexpr int nameAttempts = 5;

std::string hiddenName(const std::string& folder) {
    return folder + "/" + transientFileName(TransientRoad::download);
}

// An unnamed file can be named only through /proc/self/fd.
bool canNameUnnamedFiles() {
    static const bool present = ::access("/proc/self/fd", X_OK) == 0;
    return present;
}

} // namespace

std::string bytesArrivedOfDeclared(std::string_view arrived, std::uint64_t declared) {
    return std::string(arrived) + " bytes arrived of the " + std::to_string(declared) +
           " the server declared";
}

Result<DownloadFile> DownloadFile::create(const std::string& folder) {
    if (auto allowed = HeldDataFolder::checkWriteIn(folder); !allowed)
        return Error{"Cannot create a file for the download in " + folder + ": " +
                         allowed.error().localizedDescription,
                     allowed.error().code};
    if (unnamedFilesAllowed && canNameUnnamedFiles()) {
        const int descriptor = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, privateFileMode);
        if (descriptor >= 0) return DownloadFile(folder, FileDescriptor(descriptor), "");
        // Only a file system without unnamed files falls back to a named one; any other cause is the error.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errorFromErrno("Cannot create a file for the download in " + folder, errno);
    }
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::string path = hiddenName(folder);
        const int descriptor =
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, privateFileMode);
        if (descriptor >= 0) return DownloadFile(folder, FileDescriptor(descriptor), std::move(path));
        if (errno != EEXIST)
            return errorFromErrno("Cannot create a file for the download in " + folder, errno);
    }
    return Error{"No free name for a download in " + folder, EEXIST};
}

DownloadFile::DownloadFile(std::string folder, FileDescriptor descriptor, std::string namedPath)
    : folder_(std::move(folder)), descriptor_(std::move(descriptor)), namedPath_(std::move(namedPath)) {}

DownloadFile::DownloadFile(DownloadFile&& other) noexcept
    : folder_(std::move(other.folder_)), descriptor_(std::move(other.descriptor_)),
      namedPath_(std::exchange(other.namedPath_, std::string())), bound_(other.bound_), size_(other.size_),
      failure_(std::move(other.failure_)) {}

DownloadFile::~DownloadFile() {
    if (!namedPath_.empty()) ::unlink(namedPath_.c_str());
}

void DeclaredSizeBound::limitTo(std::uint64_t declaredBytes) {
    if (!limit_ || declaredBytes < *limit_) limit_ = declaredBytes;
}

Result<void> DeclaredSizeBound::admit(std::size_t length) {
    const std::uint64_t total = admitted_ + length;
    if (limit_ && (total < admitted_ || total > *limit_))
        return Error{bytesArrivedOfDeclared(std::to_string(total), *limit_), DownloadFile::pastDeclaredSize};
    admitted_ = total;
    return {};
}

Result<void> DownloadFile::append(const void* bytes, std::size_t length) {
    if (failure_) return *failure_;
    if (!descriptor_.isOpen()) return failure_.emplace(Error{"The download was kept already", EBADF});
    if (auto admitted = bound_.admit(length); !admitted) return failure_.emplace(admitted.error());
    const auto* from = static_cast<const char*>(bytes);
    for (std::size_t written = 0; written < length;) {
        const ssize_t wrote = ::write(descriptor_.get(), from + written, length - written);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            const int cause = wrote < 0 ? errno : ENOSPC;
            return failure_.emplace(Error{std::strerror(cause), cause});
        }
        written += static_cast<std::size_t>(wrote);
        size_ += static_cast<std::uint64_t>(wrote);
    }
    return {};
}

Result<void> DownloadFile::keepAs(const std::string& path) {
    if (failure_) return *failure_;
    if (!descriptor_.isOpen()) return Error{"The download was kept already", EBADF};
    if (::fsync(descriptor_.get()) != 0)
        return errorFromErrno("Cannot write the download in " + folder_, errno);
    const std::string from =
        namedPath_.empty() ? "/proc/self/fd/" + std::to_string(descriptor_.get()) : namedPath_;
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errorFromErrno("Cannot keep the download in " + folder_, errno);
    if (!namedPath_.empty()) ::unlink(std::exchange(namedPath_, std::string()).c_str());
    ::close(descriptor_.release());
    return {};
}

Result<std::string> DownloadFile::keep() {
    if (failure_) return *failure_;
    if (!namedPath_.empty() && descriptor_.isOpen()) {
        ::close(descriptor_.release());
        return std::exchange(namedPath_, std::string());
    }
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        std::string path = hiddenName(folder_);
        auto kept = keepAs(path);
        if (kept) return path;
        if (kept.error().code != EEXIST) return kept.error();
    }
    return Error{"No free name for a download in " + folder_, EEXIST};
}

void DownloadFile::setUnnamedFilesAllowed(bool allowed) {
    unnamedFilesAllowed = allowed;
}

std::size_t removeUnfinishedDownloads(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path root(folder);
    std::size_t removed = 0;
    std::error_code problem;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, problem);
    for (; !problem && walk != fs::recursive_directory_iterator(); walk.increment(problem)) {
        if (!isTransientFileName(walk->path().filename().string())) continue;
        struct stat status {};
        if (::lstat(walk->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        if (::unlink(walk->path().c_str()) != 0) continue;
        ++removed;
        consoleLog("Removed " + (root.filename() / walk->path().lexically_relative(root)).string() +
                   ", left by a download that was cut short");
    }
    return removed;
}
