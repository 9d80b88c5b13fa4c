#include "platform/foundation/RegularFile.h"

#include "platform/foundation/URL.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

Result<FileDescriptor> openRegularFile(const std::string& path, int flags, mode_t mode) {
    const std::string name = lastPathComponent(path);
    const bool writing = (flags & O_ACCMODE) != O_RDONLY;
    FileDescriptor file(::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode));
    // A FIFO without a reader refuses a non-blocking writer with ENXIO; it is no regular file either.
    if (!file.isOpen() && errno == ENXIO) return Error{name + " is not a regular file", EINVAL};
    if (!file.isOpen()) return errorFromErrno("Cannot open " + name + (writing ? " for writing" : ""), errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return errorFromErrno("Cannot read " + name, errno);
    if (!S_ISREG(status.st_mode)) return Error{name + " is not a regular file", EINVAL};
    if (const int current = ::fcntl(file.get(), F_GETFL); current >= 0)
        (void)::fcntl(file.get(), F_SETFL, current & ~O_NONBLOCK);
    return file;
}
