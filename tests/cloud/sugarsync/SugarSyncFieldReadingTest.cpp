#include "cloud/sugarsync/SugarSyncFieldReading.h"

#include "cloud/sugarsync/SSXMLLibUtil.h"
#include "cloud/sugarsync/SugarSyncXMLFixtures.h"

#include <clocale>
#include <gtest/gtest.h>
#include <limits>

namespace {

SSXMLFoldedDictionary foldedWith(const std::string& element, const std::optional<std::string>& text) {
    const std::string xml = text ? "<a><" + element + ">" + *text + "</" + element + "></a>" : "<a/>";
    return SSXMLLibUtil::dictionaryFromNodeArray(firstNode(xml, "/a"));
}

TEST(SugarSyncFieldReadingTest, NumbersAreReadAsPlainDecimalsInEveryLocale) {
    struct Case {
        std::optional<std::string> text;
        std::int64_t value;
    };
    const std::vector<Case> cases = {
        {"1024", 1024},
        {"  1024  ", 1024},
        {std::nullopt, 0},
        {"", 0},
        {"abc", 0},
        {"12abc", 0},
        {"12.9", 12},
        {"-12.9", -12},
        {"+7", 7},
        {"5.", 5},
        {".5", 0},
        {"1,024", 0},
        {"1.024,5", 0},
        {"1e3", 0},
        {"0x10", 0},
        {"-", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"-99999999999999999999999", std::numeric_limits<std::int64_t>::min()},
    };
    const std::string previousLocale = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
        std::setlocale(LC_ALL, locale); // a locale the machine lacks leaves the current one
        for (const Case& test : cases) {
            EXPECT_EQ(int64Field(foldedWith("size", test.text), "size"), test.value)
                << test.text.value_or("(absent)") << " in " << locale;
        }
    }
    std::setlocale(LC_ALL, previousLocale.c_str());
}

TEST(SugarSyncFieldReadingTest, ThirtyTwoBitNumbersAreHeldAtTheirLimits) {
    EXPECT_EQ(int32Field(foldedWith("iconId", "7"), "iconId"), 7);
    EXPECT_EQ(int32Field(foldedWith("iconId", "4294967297"), "iconId"),
              std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(int32Field(foldedWith("iconId", "-4294967297"), "iconId"),
              std::numeric_limits<std::int32_t>::min());
}

TEST(SugarSyncFieldReadingTest, OnlyTheExactTextTrueIsTrue) {
    struct Case {
        std::optional<std::string> text;
        bool value;
    };
    for (const Case& test :
         {Case{"true", true}, Case{" true ", true}, Case{"TRUE", false}, Case{"True", false},
          Case{"1", false}, Case{"yes", false}, Case{"", false}, Case{std::nullopt, false}}) {
        EXPECT_EQ(booleanField(foldedWith("presentOnServer", test.text), "presentOnServer"), test.value)
            << test.text.value_or("(absent)");
    }
}

TEST(SugarSyncFieldReadingTest, URLFieldsAreServiceAddressesOrNone) {
    const auto url =
        urlField(foldedWith("ref", "https://api.sugarsync.com/folder/:sc:1:2?a=1&amp;b=2"), "ref");
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->absoluteString(), "https://api.sugarsync.com/folder/:sc:1:2?a=1&b=2");
    EXPECT_EQ(urlField(foldedWith("ref", std::nullopt), "ref"), std::nullopt);
    EXPECT_EQ(urlField(foldedWith("ref", "file:///etc/passwd"), "ref"), std::nullopt);
    EXPECT_EQ(urlField(foldedWith("ref", "<a>https://x/</a>"), "ref"), std::nullopt)
        << "a dictionary is no URL";
}

} // namespace
