#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/CaseInsensitiveCollator.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(CaseFoldingTest, CollationIgnoresCaseButNotAccents) {
    struct Case {
        std::string a;
        std::string b;
        int order;
    };
    for (const auto& entry :
         {Case{"Talk", "tALK", 0}, Case{"\u00C9t\u00E9", "\u00E9T\u00C9", 0}, Case{"a", "\u00C4", -1},
          Case{"\u00C4", "b", -1}, Case{"e", "\u00E9", -1}, Case{"talk", "Talks", -1}, Case{"B", "a", 1},
          Case{"take 9", "take 10", 1}, Case{"\xff\xfe", "a", 1}}) {
        EXPECT_EQ(sign(localizedCaseInsensitiveCompare(entry.a, entry.b)), entry.order)
            << entry.a << " / " << entry.b;
    }
}

TEST(CaseFoldingTest, CollationFollowsTheLocale) {
    EXPECT_LT(CaseInsensitiveCollator("de").compare("\u00C4rger", "Zorn"), 0);
    EXPECT_GT(CaseInsensitiveCollator("sv").compare("\u00C4rger", "Zorn"), 0)
        << "Swedish puts \u00C4 after Z";
    EXPECT_EQ(CaseInsensitiveCollator("no_such_LOCALE").compare("a", "A"), 0);
}

TEST(CaseFoldingTest, UserLocaleComesFromTheEnvironment) {
    struct Case {
        std::optional<std::string> all, collate, lang;
        std::string expected;
    };
    const auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    };
    const auto all = saved("LC_ALL"), collate = saved("LC_COLLATE"), lang = saved("LANG");
    for (const auto& entry :
         {Case{std::nullopt, std::nullopt, "de_DE.UTF-8", "de_DE"},
          Case{std::nullopt, "sv_SE.UTF-8@euro", "de_DE.UTF-8", "sv_SE"},
          Case{"fr_FR", "sv_SE", "de_DE", "fr_FR"}, Case{"C.UTF-8", std::nullopt, "de_DE", ""},
          Case{std::nullopt, std::nullopt, "POSIX", ""},
          Case{std::nullopt, std::nullopt, std::nullopt, ""}}) {
        restore("LC_ALL", entry.all);
        restore("LC_COLLATE", entry.collate);
        restore("LANG", entry.lang);
        EXPECT_EQ(CaseInsensitiveCollator::userLocale(), entry.expected);
    }
    restore("LC_ALL", all);
    restore("LC_COLLATE", collate);
    restore("LANG", lang);
}

TEST(CaseFoldingTest, FoldingCoversAllOfUnicode) {
    EXPECT_EQ(caseFolded("\u00DCn\u00EFc\u00F8d\u00E9"), "\u00FCn\u00EFc\u00F8d\u00E9");
    EXPECT_EQ(caseFolded("Stra\u00DFe"), caseFolded("STRASSE"));
    EXPECT_EQ(caseFolded("\u039F\u0394\u038C\u03A3"), caseFolded("\u03BF\u03B4\u03CC\u03C3")) << "Greek";
    EXPECT_EQ(caseFolded("U\u0308ber"), caseFolded("\u00FCBER"))
        << "a combining accent folds as the precomposed letter";
    EXPECT_EQ(lowercased("\u00DCber MEETING_1.MP3"), "\u00FCber meeting_1.mp3");
}

TEST(CaseFoldingTest, AsciiLoweringLeavesEveryOtherByte) {
    EXPECT_EQ(asciiLowercased("HTTPS"), "https");
    EXPECT_EQ(asciiLowercased("\u00DCber.MP3"), "\u00DCber.mp3");
    EXPECT_EQ(asciiLowercased(std::string("A\0B\xFF", 4)), std::string("a\0b\xFF", 4));
}

} // namespace
