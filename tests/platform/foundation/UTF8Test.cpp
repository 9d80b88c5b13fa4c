#include "platform/foundation/UTF8.h"

#include <gtest/gtest.h>

namespace {

TEST(UTF8Test, TellsWellFormedUTF8) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    for (const Case& example :
         {Case{"plain", true}, Case{"caf\xc3\xa9", true}, Case{"\xe6\x97\xa5", true},
          Case{"\xf0\x9f\x8e\xa4", true}, Case{"caf\xe9", false}, Case{"\xc3", false},
          Case{"\xc0\x80", false}, Case{"\xe0\x80\xaf", false}, Case{"\xed\xa0\x80", false},
          Case{"\xf4\x90\x80\x80", false}, Case{"\xff", false}}) {
        EXPECT_EQ(isValidUTF8(example.bytes), example.valid) << example.bytes;
    }
}

TEST(UTF8Test, NextCodePointMovesPastOneSequence) {
    const std::string text = "a\xc3\xa9\xf0\x9f\x8e\xa4";
    std::size_t index = 0;
    EXPECT_EQ(nextUTF8CodePoint(text, index), U'a');
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(nextUTF8CodePoint(text, index), U'\u00e9');
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(nextUTF8CodePoint(text, index), U'\U0001f3a4');
    EXPECT_EQ(index, text.size());
    std::size_t cut = 0;
    EXPECT_FALSE(nextUTF8CodePoint(std::string_view("\xf0\x9f"), cut));
    EXPECT_EQ(cut, 0u);
}

} // namespace
