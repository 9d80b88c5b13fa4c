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
        {"user@host:21/a:b", "user@host:21/a:b"},
        {"ftp://[::1]:21/[x]", "ftp://[::1]:21/%5Bx%5D"},
        {"host/a\rb", {}},
        {"host/a\nb", {}},
        {std::string("host/a\0b", 8), {}},
    };
    for (const Case& example : cases)
        EXPECT_EQ(percentEscapedLocation(example.location), example.escaped) << example.location;
}

TEST(FTPLocationTest, EscapesANameAsOnePathSegment) {
    EXPECT_EQ(percentEscapedName("a b/c%41#?.mp3"), "a%20b%2Fc%2541%23%3F.mp3");
    EXPECT_EQ(percentEscapedName("x:y@z(1).mp3"), "x:y@z(1).mp3");
    EXPECT_FALSE(percentEscapedName("a\nb"));
}

} // namespace
