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

TEST(CommandInterpreterTest, EveryLineFinishesOnceAndOnlyKnownCommandsRun) {
    std::ostringstream output;
    CommandInterpreter interpreter(output);
    std::vector<std::string> received;
    interpreter.registerCommand("tap", "tap ID", [&](const auto& arguments, CommandInterpreter::Finish finish) {
        received = arguments;
        finish(CommandInterpreter::Outcome::carryOn);
    });
    for (const std::string line : {"", "# a comment", "\"\"", "frobnicate", "tap home.recordButton"}) {
        int finished = 0;
        interpreter.execute(line, [&](CommandInterpreter::Outcome outcome) {
            ++finished;
            EXPECT_EQ(outcome, CommandInterpreter::Outcome::carryOn) << line;
        });
        EXPECT_EQ(finished, 1) << line;
    }
    EXPECT_EQ(received, std::vector<std::string>{"home.recordButton"});
    EXPECT_NE(output.str().find("unknown command: frobnicate"), std::string::npos);
}

} // namespace
