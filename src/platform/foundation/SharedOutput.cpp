#include "platform/foundation/SharedOutput.h"

#include "platform/foundation/Shared.h"
#include "platform/foundation/TerminationRequest.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Kind {
    // A file: a write never waits on a reader.
    file,
    // A pipe or a terminal, through a non-blocking open file of its own.
    nonBlocking,
    // A socket, sent to without waiting.
    socket,
    // Anything else, or a pipe or terminal that could not be opened again: written once poll says it
    // takes more, at most PIPE_BUF bytes at a time (what a pipe then takes without waiting).
    polled,
};

// How a descriptor is written, while it refers to the file it referred to when that was decided.
struct Way {
    Kind kind = Kind::polled;
    int writeTo = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

struct Output {
    std::mutex mutex;
    std::optional<Way> way;
    std::atomic<bool> gaveWay{false};
};

// Standard input, output and error; never destroyed, as threads may write while the process exits.
std::array<Output, 3>& outputs() {
    static Shared<std::array<Output, 3>> made;
    return *made;
}

Way wayFor(int descriptor, const struct stat& status) {
    Way way{Kind::polled, descriptor, status.st_dev, status.st_ino};
    if (S_ISREG(status.st_mode) || S_ISBLK(status.st_mode)) {
        way.kind = Kind::file;
    } else if (S_ISSOCK(status.st_mode)) {
        way.kind = Kind::socket;
    } else if (S_ISFIFO(status.st_mode) || ::isatty(descriptor) == 1) {
        // O_NONBLOCK set on the shared open file would reach the others that share it (the shell, tee).
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return way;
        const std::string path = "/proc/self/fd/" + std::to_string(descriptor);
        const int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (own < 0) return way;
        way.writeTo = own;
        way.kind = Kind::nonBlocking;
    }
    return way;
}

// The way to write the descriptor now; decided again once the descriptor refers to another file (a test
// capturing standard error). An open file of its own made for the earlier one stays open: a write on
// another thread may still use it.
Way currentWay(Output& output, int descriptor) {
    struct stat status {};
    const bool known = ::fstat(descriptor, &status) == 0;
    std::lock_guard lock(output.mutex);
    if (!known) return Way{Kind::polled, descriptor, 0, 0};
    if (!output.way || output.way->device != status.st_dev || output.way->inode != status.st_ino) {
        output.way = wayFor(descriptor, status);
        output.gaveWay = false;
    }
    return *output.way;
}

// Waits until the output may take more (or has an error, which the write then reads), or until the process
// is asked to end; with wait false, only looks. True when the output is ready.
bool ready(const Way& way, bool wait) {
    pollfd waits[] = {{way.writeTo, POLLOUT, 0}, {TerminationRequest::descriptor(), POLLIN, 0}};
    int count = 0;
    do {
        count = ::poll(waits, 2, wait ? -1 : 0);
    } while (count < 0 && errno == EINTR);
    return count < 0 || waits[0].revents != 0;
}

ssize_t attempt(const Way& way, std::string_view text) {
    switch (way.kind) {
    case Kind::socket:
        return ::send(way.writeTo, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    case Kind::polled:
        return ::write(way.writeTo, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    case Kind::file:
    case Kind::nonBlocking:
        break;
    }
    return ::write(way.writeTo, text.data(), text.size());
}

} // namespace

namespace SharedOutput {

Written write(int descriptor, std::string_view text) {
    Written written;
    if (descriptor < 0 || descriptor >= static_cast<int>(outputs().size())) {
        written.dropped = text.size();
        written.error = EBADF;
        return written;
    }
    Output& output = outputs()[static_cast<std::size_t>(descriptor)];
    const Way way = currentWay(output, descriptor);
    while (!text.empty() && !output.gaveWay) {
        if (way.kind == Kind::polled && !ready(way, !TerminationRequest::requested())) {
            if (TerminationRequest::requested()) output.gaveWay = true;
            continue;
        }
        const ssize_t count = attempt(way, text);
        if (count > 0) {
            text.remove_prefix(static_cast<std::size_t>(count));
        } else if (count == 0) {
            written.error = EIO; // a write that takes nothing would be tried for ever
            break;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Also an output left non-blocking by whoever shares it.
            if (TerminationRequest::requested()) {
                output.gaveWay = true;
            } else {
                (void)ready(way, true);
            }
        } else if (errno != EINTR) {
            written.error = errno;
            break;
        }
    }
    written.dropped = text.size();
    return written;
}

} // namespace SharedOutput
