#include "platform/kits/ftp/TextEncoding.h"

#include <gtest/gtest.h>

namespace {

TEST(TextEncodingTest, TellsWellFormedUTF8) {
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

TEST(TextEncodingTest, MacOSRomanReadsEveryByteAndWritesItBack) {
    std::string everyByte;
    for (int value = 1; value < 256; ++value)
        everyByte.push_back(static_cast<char>(value));
    const std::string text = macOSRomanToUTF8(everyByte);
    EXPECT_TRUE(isValidUTF8(text));
    EXPECT_EQ(utf8ToMacOSRoman(text), everyByte);
    EXPECT_EQ(macOSRomanToUTF8("\x8e\xdb\xf0"),
              "\xc3\xa9\xe2\x82\xac\xef\xa3\xbf");  // é, €, the private-use mark
    EXPECT_FALSE(utf8ToMacOSRoman("\xe6\x97\xa5")); // no Mac OS Roman byte
    EXPECT_FALSE(utf8ToMacOSRoman("caf\xe9"));      // not UTF-8
}

TEST(TextEncodingTest, ServerBytesStayWhenUTF8AndAreReadAsMacOSRomanOtherwise) {
    EXPECT_EQ(textFromServerBytes("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(textFromServerBytes("caf\xe9"), "caf\xc3\x88");
}

} // namespace
