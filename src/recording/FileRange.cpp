#include "recording/FileRange.h"

#include <cerrno>
#include <unistd.h>

Result<std::size_t> readFileRange(int descriptor, std::uint64_t offset, std::uint8_t* bytes,
                                  std::size_t count, const std::string& name) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(descriptor, bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errorFromErrno("Cannot read " + name, errno);
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}
