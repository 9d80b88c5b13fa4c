#include "platform/foundation/SharedOutput.h"

#include "platform/foundation/TerminationRequest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// The output under test takes the place of standard input, which nothing else in the test program writes
// (standard output and error carry the test's own lines).
class StandardInputReplaced {
  public:
    explicit StandardInputReplaced(int writing) : saved_(::dup(STDIN_FILENO)) {
        EXPECT_EQ(::dup2(writing, STDIN_FILENO), STDIN_FILENO);
    }
    ~StandardInputReplaced() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    StandardInputReplaced(const StandardInputReplaced&) = delete;
    StandardInputReplaced& operator=(const StandardInputReplaced&) = delete;

  private:
    int saved_;
};

// Both ends of an output: what the device writes, what its reader reads.
struct OutputEnds {
    int writing = -1;
    int reading = -1;
};

OutputEnds outputOfKind(const std::string& kind) {
    int ends[2] = {-1, -1};
    if (kind == "a pipe") {
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        return {ends[1], ends[0]};
    }
    if (kind == "a socket") {
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        return {ends[1], ends[0]};
    }
    int terminal = -1;
    int device = -1;
    EXPECT_EQ(::openpty(&terminal, &device, nullptr, nullptr, nullptr), 0);
    return {device, terminal};
}

// Reads what the output holds, until expected bytes came (a terminal passes them on a moment later) or
// nothing more comes for a while.
std::size_t drainOutput(int reading, std::size_t expected) {
    std::size_t total = 0;
    char block[65536];
    pollfd ready{.fd = reading, .events = POLLIN, .revents = 0};
    while (total < expected && ::poll(&ready, 1, 10'000) == 1) {
        const ssize_t got = ::read(reading, block, sizeof block);
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

const std::string moreThanAnOutputHolds(1 << 20, 'x'); // more than a pipe, a socket or a terminal holds

// Output that goes slowly is written whole while no ending is asked; once one is, a write the output does
// not take gives way, and what comes after it is dropped at once; on a pipe, a socket and a terminal.
TEST(SharedOutputConcurrencyTest, SlowOutputIsWrittenWholeAndAStoppedOneGivesWayToTheEnding) {
    for (const std::string kind : {"a pipe", "a socket", "a terminal"}) {
        TerminationRequest::withdrawForTesting();
        {
            const OutputEnds ends = outputOfKind(kind);
            const StandardInputReplaced replaced(ends.writing);
            std::size_t read = 0;
            std::thread reader([&] {
                char block[4096];
                for (ssize_t got = 0; read < moreThanAnOutputHolds.size() &&
                                      (got = ::read(ends.reading, block, sizeof block)) > 0;)
                    read += static_cast<std::size_t>(got);
            });
            const auto written = SharedOutput::write(STDIN_FILENO, moreThanAnOutputHolds);
            reader.join();
            EXPECT_EQ(written.dropped, 0u) << kind;
            EXPECT_EQ(written.error, 0) << kind;
            EXPECT_EQ(read, moreThanAnOutputHolds.size()) << kind;
            ::close(ends.writing);
            ::close(ends.reading);
        }
        {
            const OutputEnds ends = outputOfKind(kind);
            const StandardInputReplaced replaced(ends.writing);
            SharedOutput::Written written;
            // Whether the ending comes before or while the write waits, the write gives way.
            std::thread writer([&] { written = SharedOutput::write(STDIN_FILENO, moreThanAnOutputHolds); });
            TerminationRequest::request();
            writer.join();
            EXPECT_GT(written.dropped, 0u) << kind;
            EXPECT_EQ(written.error, 0) << kind;
            EXPECT_EQ(drainOutput(ends.reading, moreThanAnOutputHolds.size() - written.dropped),
                      moreThanAnOutputHolds.size() - written.dropped)
                << kind;
            EXPECT_EQ(SharedOutput::write(STDIN_FILENO, "after").dropped, 5u) << kind << ": nothing more";
            ::close(ends.writing);
            ::close(ends.reading);
        }
    }
    TerminationRequest::withdrawForTesting();
}

} // namespace
