#include "recording/AppendingFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

Result<AppendingFile> AppendingFile::open(const std::string& path) {
    FileDescriptor descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (!descriptor.isOpen()) return errorFromErrno("Cannot open " + path + " for writing", errno);
    return AppendingFile(std::move(descriptor), path);
}

Result<void> AppendingFile::append(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(descriptor_.get(), bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errorFromErrno("Cannot write " + path_, errno);
        if (written == 0) return Error{"Cannot write " + path_ + ": nothing was written"};
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return {};
}

Result<void> AppendingFile::synchronize() {
    while (::fsync(descriptor_.get()) != 0) {
        if (errno != EINTR) return errorFromErrno("Cannot save " + path_ + " to the disk", errno);
    }
    return {};
}
