#include "device/CommandLineBound.h"

#include <gtest/gtest.h>
#include <sstream>
#include <streambuf>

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

TEST(CommandLineBoundTest, ATooLongLineIsQuotedByItsBeginningWithoutCuttingACharacter) {
    EXPECT_EQ(quotedBeginning("tap Record"), "tap Record");
    EXPECT_EQ(quotedBeginning(std::string(100, 'a')), std::string(60, 'a') + "...");
    EXPECT_EQ(quotedBeginning(std::string(59, 'a') + "\u00e9" + std::string(40, 'b')),
              std::string(59, 'a') + "...");
}

} // namespace
