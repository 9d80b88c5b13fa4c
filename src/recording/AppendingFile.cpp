#include "recording/AppendingFile.h"

#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/URL.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

Result<AppendingFile> AppendingFile::open(const std::string& path) {
    const std::string name = lastPathComponent(path);
    auto opened = openRegularFile(path, O_WRONLY | O_CREAT, privateFileMode);
    if (!opened) return opened.error();
    FileDescriptor descriptor = std::move(*opened);
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) return errorFromErrno("Cannot read " + name, errno);
    return AppendingFile(std::move(descriptor), name, static_cast<std::uint64_t>(status.st_size));
}

Result<AppendingFile> AppendingFile::adopt(FileDescriptor descriptor, const std::string& name) {
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) return errorFromErrno("Cannot read " + name, errno);
    return AppendingFile(std::move(descriptor), name, static_cast<std::uint64_t>(status.st_size));
}

void AppendingFile::setTrailer(std::vector<std::uint8_t> trailer) {
    end_ = end_ + trailer_.size() - trailer.size();
    trailer_ = std::move(trailer);
}

Result<void> AppendingFile::append(const std::uint8_t* bytes, std::size_t count) {
    if (auto written = writeWhole(end_, bytes, count, trailer_.data(), trailer_.size()); !written)
        return written;
    end_ += count;
    return {};
}

Result<void> AppendingFile::writeAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes) {
    return writeWhole(offset, bytes.data(), bytes.size(), nullptr, 0);
}

Result<void> AppendingFile::cutBackTo(std::uint64_t end) {
    while (::ftruncate(descriptor_.get(), static_cast<off_t>(end)) != 0) {
        if (errno != EINTR) return errorFromErrno("Cannot shorten " + name_, errno);
    }
    end_ = end;
    return writeWhole(end_, trailer_.data(), trailer_.size(), nullptr, 0);
}

Result<void> AppendingFile::writeWhole(std::uint64_t offset, const std::uint8_t* first,
                                       std::size_t firstCount, const std::uint8_t* second,
                                       std::size_t secondCount) {
    iovec pieces[2] = {{const_cast<std::uint8_t*>(first), firstCount},
                       {const_cast<std::uint8_t*>(second), secondCount}};
    int piece = 0;
    while (piece < 2) {
        if (pieces[piece].iov_len == 0) {
            ++piece;
            continue;
        }
        const ssize_t written =
            ::pwritev(descriptor_.get(), pieces + piece, 2 - piece, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errorFromErrno("Cannot write " + name_, errno);
        if (written == 0) return Error{"Cannot write " + name_ + ": nothing was written"};
        offset += static_cast<std::uint64_t>(written);
        auto left = static_cast<std::size_t>(written);
        while (piece < 2 && left >= pieces[piece].iov_len) {
            left -= pieces[piece].iov_len;
            ++piece;
        }
        if (piece < 2) {
            pieces[piece].iov_base = static_cast<std::uint8_t*>(pieces[piece].iov_base) + left;
            pieces[piece].iov_len -= left;
        }
    }
    return {};
}

Result<void> AppendingFile::synchronize() {
    while (::fsync(descriptor_.get()) != 0) {
        if (errno != EINTR) return errorFromErrno("Cannot save " + name_ + " to the disk", errno);
    }
    return {};
}
