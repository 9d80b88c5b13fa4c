/*
 * Checks that CFURLCreateCopyAppendingPathComponent adds a name to a URL as one path component.
 * Blanks, ";", "=" and "/" are percent-escaped, a folder gets a trailing "/", a base with no path
 * gains one before the name, and a base already ending in "/" gets no second one. A name holding
 * "\r\n" gives no URL.
 */
#include "platform/kits/ftp/CFURLCreateCopyAppendingPathComponent.h"

#include <gtest/gtest.h>

namespace {

TEST(CFURLCreateCopyAppendingPathComponentTest, AppendsOneEscapedNameAsAFileOrAFolder) {
    struct Case {
        std::string url;
        std::string name;
        bool isDirectory;
        std::string expected;
    };
    const Case cases[] = {
        {"ftp://127.0.0.1:2121/music", "a b.mp3", false, "ftp://127.0.0.1:2121/music/a%20b.mp3"},
        {"ftp://127.0.0.1:2121/music/", "New Folder", true, "ftp://127.0.0.1:2121/music/New%20Folder/"},
        {"ftp://host", "x;type=a", false, "ftp://host/x%3Btype%3Da"},
        {"ftp://host/", "a/b", true, "ftp://host/a%2Fb/"},
    };
    for (const auto& [url, name, isDirectory, expected] : cases) {
        const auto appended =
            CFURLCreateCopyAppendingPathComponent(URL::URLWithString(url), name, isDirectory);
        ASSERT_TRUE(appended) << name;
        EXPECT_EQ(appended->absoluteString(), expected) << name;
    }
    EXPECT_FALSE(
        CFURLCreateCopyAppendingPathComponent(URL::URLWithString("ftp://host/"), "a\r\nDELE b", false));
}

} // namespace
