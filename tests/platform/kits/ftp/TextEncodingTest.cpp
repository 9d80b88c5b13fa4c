#include "platform/kits/ftp/TextEncoding.h"
#include "platform/foundation/UTF8.h"

#include <gtest/gtest.h>

namespace {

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
