#include "platform/kits/ftp/FTPLocation.h"

#include <gtest/gtest.h>

namespace {

TEST(FTPLocationTest, CollapsesDoubledSlashesInOnePassAfterTheScheme) {
    struct Case {
        std::string location;
        std::string collapsed;
    };
    for (const Case& example : {Case{"host//a//b/", "host/a/b/"}, Case{"host///a", "host//a"},
                                Case{"ftp://host//a", "ftp://host/a"},
                                Case{"FTP://host////a", "FTP://host//a"}, Case{"", ""}, Case{"//", "/"}}) {
        EXPECT_EQ(collapsingDoubledSlashes(example.location), example.collapsed) << example.location;
    }
}

TEST(FTPLocationTest, EscapesWhatMayNotStandInAURL) {
    struct Case {
        std::string location;
        std::optional<std::string> escaped;
    };
    const Case cases[] = {
        {"192.168.1.5:2121/My Folder/", "192.168.1.5:2121/My%20Folder/"},
        {"host/a#b?c", "host/a%23b%3Fc"},
        {"host/100%/50%41", "host/100%25/50%2541"},
        {"host/caf\xc3\xa9", "host/caf%C3%A9"},
        {"user@host:21/a:b", "user@host:21/a%3Ab"},
        {"host/a;type=i.mp3", "host/a%3Btype%3Di.mp3"},
        {"ftp://host:21/x;type=a/b;c/", "ftp://host:21/x%3Btype%3Da/b%3Bc/"},
        {"host/a'b(c)!$&*+,@", "host/a%27b%28c%29%21%24%26%2A%2B%2C%40"},
        {"host/-._~/AZaz09", "host/-._~/AZaz09"},
        {"ftp://[::1]:21/[x]", "ftp://[::1]:21/%5Bx%5D"},
        {"host/a\rb", {}},
        {"host/a\nb", {}},
        {"host/a\tb", {}},
        {std::string("host/a\0b", 8), {}},
    };
    for (const Case& example : cases)
        EXPECT_EQ(percentEscapedLocation(example.location), example.escaped) << example.location;
}

TEST(FTPLocationTest, EscapesANameAsOnePathSegmentByWhatMayStay) {
    struct Case {
        std::string name;
        std::optional<std::string> escaped;
    };
    const Case cases[] = {
        {"a;type=i.mp3", "a%3Btype%3Di.mp3"},
        {"a;type=a", "a%3Btype%3Da"},
        {"=", "%3D"},
        {"100%", "100%25"},
        {"%41", "%2541"},
        {"a#b", "a%23b"},
        {"a?b", "a%3Fb"},
        {"a b", "a%20b"},
        {"a/b", "a%2Fb"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"x:y@z(1).mp3", "x%3Ay%40z%281%29.mp3"},
        {"!$&'*+,", "%21%24%26%27%2A%2B%2C"},
        {"[x]\\", "%5Bx%5D%5C"},
        {"\x7f", "%7F"},
        {"\x01", {}},
        {"tab\tname.mp3", {}},
        {"-._~AZaz09", "-._~AZaz09"},
        {"", ""},
        {"a\nb", {}},
        {"a\rb", {}},
        {std::string("a\0b", 3), {}},
    };
    for (const Case& example : cases)
        EXPECT_EQ(percentEscapedName(example.name), example.escaped) << example.name;
}

} // namespace
