#include "device/CommandInterpreter.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

TEST(CommandInterpreterTest, SplitsWordsWithQuotedBlanks) {
    EXPECT_EQ(splitCommandLine(R"(type home.search "my take" )"),
              (std::vector<std::string>{"type", "home.search", "my take"}));
    EXPECT_EQ(splitCommandLine(R"("" x)"), (std::vector<std::string>{"", "x"}));
    EXPECT_TRUE(splitCommandLine("   ").empty());
}

TEST(CommandInterpreterTest, EveryLineFinishesOnceAndUnknownCommandsAreRefusedInOneLine) {
    std::ostringstream output;
    CommandInterpreter interpreter(output);
    std::vector<std::string> received;
    interpreter.registerCommand("tap", "tap ID",
                                [&](const auto& arguments, CommandInterpreter::Finish finish) {
                                    received = arguments;
                                    finish(CommandInterpreter::Outcome::carryOn);
                                });
    using Outcome = CommandInterpreter::Outcome;
    const std::vector<std::pair<std::string, Outcome>> cases = {{"", Outcome::carryOn},
                                                                {"# a comment", Outcome::carryOn},
                                                                {"\"\"", Outcome::refused},
                                                                {"frobnicate", Outcome::refused},
                                                                {"tap home.recordButton", Outcome::carryOn}};
    for (const auto& [line, expected] : cases) {
        int finished = 0;
        interpreter.execute(line, [&](Outcome outcome) {
            ++finished;
            EXPECT_EQ(outcome, expected) << line;
        });
        EXPECT_EQ(finished, 1) << line;
    }
    EXPECT_EQ(received, std::vector<std::string>{"home.recordButton"});
    EXPECT_NE(output.str().find("! unknown command: frobnicate (help lists them)\n"), std::string::npos);
    EXPECT_EQ(output.str().find("tap ID"), std::string::npos) << "not the whole list";
}

TEST(CommandInterpreterTest, ANoteIsTwoBlanksAndAHashOutsideQuotes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tap home.recordButton        # the system asks", "tap home.recordButton"},
        {"n  # no tracking", "n"},
        {"row 0 0\t\t# selects", "row 0 0"},
        {"row 0 0 \t# selects", "row 0 0"},
        {"wait 3  #  # twice", "wait 3"},
        {"  # a note alone", ""},
        {"# a comment", "# a comment"},
        {"tap x#1", "tap x#1"},
        {"tap x #1", "tap x #1"},
        {R"(type x.name "x #1")", R"(type x.name "x #1")"},
        {R"(type x.name "x  #1")", R"(type x.name "x  #1")"},
        {R"(type x.name "x  #1"  # named)", R"(type x.name "x  #1")"},
        {R"(type x.name "unclosed  # text)", R"(type x.name "unclosed  # text)"},
        {"/tmp/my take.mp3", "/tmp/my take.mp3"},
        {"", ""},
    };
    for (const auto& [line, kept] : cases)
        EXPECT_EQ(withoutNote(line), kept) << line;
}

TEST(CommandInterpreterTest, APathAnswerIsTheWholeLineUnlessItIsQuoted) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"speech import.mp3", {"speech import.mp3"}},
        {"  ex dir  ", {"ex dir"}},
        {R"("ex dir")", {"ex dir"}},
        {R"("one take.mp3" "two.mp3")", {"one take.mp3", "two.mp3"}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& [line, paths] : cases)
        EXPECT_EQ(splitPathAnswer(line), paths) << line;
}

} // namespace
