/*
 * Both helpers work on an open descriptor at explicit offsets and never move its file offset. Each
 * retries a call that EINTR interrupted.
 */
#include "recording/FileRange.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

Result<std::size_t> readFileRange(int descriptor, std::uint64_t offset, std::uint8_t* bytes,
                                  std::size_t count, const std::string& name) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(descriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errorFromErrno("Cannot read " + name, errno);
        // A read of zero bytes means end of file: the loop stops and returns what it got, which
        // the caller then resizes to.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

Result<void> reserveFileRoom(int descriptor, std::uint64_t length, const std::string& name,
                             std::optional<std::uint64_t> from) {
    rlimit limit{};
    // The size limit is reported as EFBIG before anything is written; a limit that cannot be read
    // is not treated as an error.
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && length > limit.rlim_cur)
        return errorFromErrno("Cannot write " + name, EFBIG);
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return errorFromErrno("Cannot read " + name, errno);
    const auto start = from.value_or(static_cast<std::uint64_t>(status.st_size));
    // Without from, the start is the current length, so only growth is set aside: 10,417 bytes
    // from 9,872 reserves 545. A length at or below the start needs nothing.
    if (length <= start) return {};
    // FALLOC_FL_KEEP_SIZE allocates the blocks without changing the file's reported size.
    while (::fallocate(descriptor, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(start),
                       static_cast<off_t>(length - start)) != 0) {
        if (errno == EINTR) continue;
        // Not every file system can set space aside; the write then meets a full disk itself.
        if (errno == EOPNOTSUPP || errno == ENOSYS) return {};
        return errorFromErrno("Cannot write " + name, errno);
    }
    return {};
}
