#include "platform/foundation/TerminalText.h"
#include "platform/foundation/Console.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(TerminalTextTest, ControlCharactersAndBrokenUtf8AreEscapedTheRestKept) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"take 1.mp3", "take 1.mp3"},
        {"Aufnahme übermorgen ✅.mp3", "Aufnahme übermorgen ✅.mp3"},
        {"\x1b]0;pwned\x07.mp3", "\\e]0;pwned\\x07.mp3"}, // sets the terminal's title
        {"\x1b[2J\x1b[H", "\\e[2J\\e[H"},                 // clears it
        {"two\nlines\r\ttab", "two\\nlines\\r\\ttab"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {std::string("\xc2\x9b") + "31m", "\\u009b31m"}, // the one-character CSI of C1
        {std::string("\x9b") + "31m", "\\x9b31m"},       // the same byte alone, not UTF-8
        {"caf\xe9", "caf\\xe9"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // an encoded surrogate
        {"\xf0\x9f\x8e", "\\xf0\\x9f\\x8e"}, // cut short
        {"back\\slash", "back\\slash"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(escapeControlCharacters(text), shown) << shown;
}

TEST(TerminalTextTest, ConsoleLinesAreEscaped) {
    ConsoleCapture console;
    consoleLog("Loaded files: [file:///x/\x1b]0;title\x07.mp3]\nSecond line");
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines().front(), "Loaded files: [file:///x/\\e]0;title\\x07.mp3]\\nSecond line");
}

} // namespace
