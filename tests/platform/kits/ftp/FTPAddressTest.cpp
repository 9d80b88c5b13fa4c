/*
 * Checks FTPAddress::fromURL and what an accepted address gives commands. Only ftp URLs, in either
 * letter case, with a host and no user information are accepted. The path may hold no raw blank,
 * "#", "?", brackets, bad percent escape or unescaped ";", though the same ";" escaped is
 * accepted. commandArgument percent-decodes the path and drops its leading "/", so "%2F" at the
 * start yields an absolute path; it fails for the login folder itself and when decoding gives CR
 * or NUL. namesFolder follows a trailing "/".
 */
#include "platform/kits/ftp/FTPAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(FTPAddressTest, TakesUsableFTPURLsOnly) {
    struct Case {
        std::string url;
        bool usable;
    };
    const Case cases[] = {
        {"ftp://host", true},        {"FTP://host:2121/a/b.mp3", true},
        {"ftp://[::1]:21/", true},   {"http://host/", false},
        {"ftp://", false},           {"ftp://:21/", false},
        {"ftp://user@host/", false}, {"ftp://user:pw@host/", false},
        {"ftp://host/a b", false},   {"ftp://host/a#b", false},
        {"ftp://host/a?b", false},   {"ftp://host/100%", false},
        {"ftp://host/%zz", false},   {"ftp://host/[a]", false},
        {"host/a", false},           {"ftp://host/a;type=i.mp3", false},
        {"ftp://host/x;y/", false},  {"ftp://host/a%3Btype%3Di.mp3", true},
    };
    for (const Case& example : cases)
        EXPECT_EQ(FTPAddress::fromURL(URL::URLWithString(example.url)).ok(), example.usable) << example.url;
    const auto address = FTPAddress::fromURL(URL::URLWithString("ftp://host"));
    // A URL with no path gains "/" when written back as text.
    EXPECT_EQ(address->urlText(), "ftp://host/");
}

TEST(FTPAddressTest, GivesCommandsTheUnescapedPathRelativeToTheLoginFolder) {
    struct Case {
        std::string url;
        std::optional<std::string> argument;
        bool namesFolder;
    };
    const Case cases[] = {
        {"ftp://host/a%20b/c.mp3", "a b/c.mp3", false},
        {"ftp://host/New%20Folder/", "New Folder", true},
        {"ftp://host/%2Fabsolute/x", "/absolute/x", false},
        {"ftp://host/", {}, true},
        {"ftp://host/a%0Db", {}, false},
        {"ftp://host/a%00b", {}, false},
    };
    for (const Case& example : cases) {
        const auto address = FTPAddress::fromURL(URL::URLWithString(example.url));
        ASSERT_TRUE(address) << example.url;
        const auto argument = address->commandArgument();
        EXPECT_EQ(argument.ok() ? std::optional(*argument) : std::nullopt, example.argument) << example.url;
        EXPECT_EQ(address->namesFolder(), example.namesFolder) << example.url;
        // loginFolderURLText keeps only the scheme and host, whatever the path.
        EXPECT_EQ(address->loginFolderURLText(), "ftp://host/");
    }
}

} // namespace
