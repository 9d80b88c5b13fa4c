#include "device/CommandLineBound.h"

#include "device/CommandInput.h"
#include "platform/foundation/TerminationRequest.h"
#include "support/TemporaryFolder.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>
#include <thread>
#include <unistd.h>

namespace {

// Input of any length without holding it: count bytes of 'z', then what follows.
class GeneratedInput : public std::streambuf {
  public:
    GeneratedInput(std::size_t count, std::string after) : left_(count), after_(std::move(after)) {}

  protected:
    int_type underflow() override {
        if (left_ > 0) {
            const std::size_t size = std::min(left_, chunk_.size());
            left_ -= size;
            setg(chunk_.data(), chunk_.data(), chunk_.data() + size);
        } else if (!afterGiven_) {
            afterGiven_ = true;
            setg(after_.data(), after_.data(), after_.data() + after_.size());
        }
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

  private:
    std::size_t left_;
    std::string after_;
    bool afterGiven_ = false;
    std::string chunk_ = std::string(4096, 'z');
};

std::vector<std::string> linesOf(std::istream& input) {
    std::vector<std::string> lines;
    for (auto read = readCommandLine(input); read && *read; read = readCommandLine(input)) {
        const std::string& line = **read;
        lines.push_back(isTooLong(line) ? "(too long: " + std::to_string(line.size()) + ")" : line);
    }
    return lines;
}

// Lines up to the bound are taken whole; a longer one comes as its beginning, however long it is and
// whether or not a newline ends it, and the line after it is read as it stands.
TEST(CommandLineBoundTest, LinesPastTheBoundComeAsTheirBeginningAndTheNextLineIsIntact) {
    const std::string tooLong = "(too long: " + std::to_string(longestCommandLine + 1) + ")";
    struct Case {
        const char* what;
        std::size_t zs;
        std::string after;
        std::vector<std::string> lines;
    };
    const std::string atBound(longestCommandLine, 'z');
    const Case cases[] = {
        {"no input", 0, "", {}},
        {"an empty line", 0, "\n", {""}},
        {"a last line without a newline", 0, "tap a\nquit", {"tap a", "quit"}},
        {"a line of the longest length", longestCommandLine, "\nquit\n", {atBound, "quit"}},
        {"one byte more", longestCommandLine + 1, "\nquit\n", {tooLong, "quit"}},
        {"ten megabytes", 10'000'000, "\nquit\n", {tooLong, "quit"}},
        {"a long last line without a newline", 200'000, "", {tooLong}},
        {"a long line, then an empty one", 200'000, "  # note\n\nquit\n", {tooLong, "", "quit"}},
    };
    for (const auto& test : cases) {
        GeneratedInput generated(test.zs, test.after);
        std::istream input(&generated);
        EXPECT_EQ(linesOf(input), test.lines) << test.what;
    }
}

// What an input gives until it ends or fails: its lines, then "(end)" or "(failed: REASON)".
std::vector<std::string> everythingOf(std::istream& input) {
    std::vector<std::string> given;
    while (true) {
        const auto read = readCommandLine(input);
        if (!read) {
            given.push_back("(failed: " + read.error().localizedDescription + ")");
            return given;
        }
        if (!*read) {
            given.push_back("(end)");
            return given;
        }
        given.push_back(**read);
    }
}

// A read that fails is told with its reason, never taken for the end and never thrown out of the reader: a
// folder read as a file (through the library's file buffer too) and a failure midway.
TEST(CommandLineBoundTest, AnInputThatFailsIsToldWithItsReason) {
    TemporaryFolder place;
    const std::string folder = place.file("a folder");
    std::filesystem::create_directory(folder);
    std::ifstream libraryFile(folder);
    EXPECT_EQ(everythingOf(libraryFile), std::vector<std::string>{"(failed: Is a directory)"});

    CommandInput ownFolder(::open(folder.c_str(), O_RDONLY | O_CLOEXEC), true);
    EXPECT_FALSE(ownFolder.readFirstBlock());
    EXPECT_EQ(everythingOf(ownFolder), std::vector<std::string>{"(failed: Is a directory)"});

    const std::string script = place.file("script");
    std::ofstream(script) << "screen\nhelp\nquit\n";
    CommandInput failingMidway(::open(script.c_str(), O_RDONLY | O_CLOEXEC), true, 9);
    EXPECT_EQ(everythingOf(failingMidway),
              (std::vector<std::string>{"screen", "(failed: Input/output error)"}));
}

// An input left non-blocking by whoever shares it is waited for: every line comes, then its end; and the
// wait gives way to the ending, its writer still there.
TEST(CommandLineBoundTest, AnInputLeftNonBlockingIsWaitedForUntilTheEnding) {
    TerminationRequest::withdrawForTesting();
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    std::thread writer([writing = ends[1]] {
        for (const std::string line : {"screen\n", "help\n", "quit\n"}) {
            // Mostly after the reader has met the empty pipe; whenever it comes, the lines are the same.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(::write(writing, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        }
        ::close(writing);
    });
    CommandInput input(ends[0], true);
    EXPECT_EQ(everythingOf(input), (std::vector<std::string>{"screen", "help", "quit", "(end)"}));
    writer.join();

    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    ASSERT_EQ(::write(ends[1], "screen\n", 7), 7);
    CommandInput heldOpen(ends[0], true);
    std::vector<std::string> given;
    std::thread reader([&] { given = everythingOf(heldOpen); });
    TerminationRequest::request();
    reader.join();
    EXPECT_EQ(given, (std::vector<std::string>{"screen", "(end)"}));
    ::close(ends[1]);
    TerminationRequest::withdrawForTesting();
}

TEST(CommandLineBoundTest, ATooLongLineIsQuotedByItsBeginningWithoutCuttingACharacter) {
    EXPECT_EQ(quotedBeginning("tap Record"), "tap Record");
    EXPECT_EQ(quotedBeginning(std::string(100, 'a')), std::string(60, 'a') + "...");
    EXPECT_EQ(quotedBeginning(std::string(59, 'a') + "\u00e9" + std::string(40, 'b')),
              std::string(59, 'a') + "...");
}

} // namespace
