/*
 * Checks NetworkManager's helpers: how typed location text becomes an escaped FTP URL or none, how
 * image URLs are recognised, and how test-image copies and temporary paths are placed in its
 * temporary folder. The URL and image checks run over tables of inputs, each failure printing the
 * input. The file checks run over a fresh data folder, so each starts with an empty documents
 * folder and no earlier copies.
 */
#include "cloud/ftp/NetworkManager.h"

#include "platform/foundation/NSFileManager.h"
#include "support/DataFolderTest.h"

#include <gtest/gtest.h>

namespace {

TEST(NetworkManagerTest, LocationTextsBecomeEscapedFTPURLsOrNothing) {
    struct Case {
        std::string text;
        std::optional<std::string> url;
    };
    const Case cases[] = {
        {"192.168.1.20", "ftp://192.168.1.20"},
        {" example.com:2121//music//live/ ", "ftp://example.com:2121/music/live/"},
        {"example.com///a", "ftp://example.com//a"},
        {"FTP://Example.com//a//b", "FTP://Example.com/a/b"},
        {"example.com/My Folder", "ftp://example.com/My%20Folder"},
        {"example.com/a#b/", "ftp://example.com/a%23b/"},
        {"example.com/what?/", "ftp://example.com/what%3F/"},
        {"example.com/100%/x%41", "ftp://example.com/100%25/x%2541"},
        {"http://example.com/", std::nullopt},
        {"   ", std::nullopt},
        {"", std::nullopt},
        {"example.com/a\rb", std::nullopt},
        {"example.com/a\nDELE b", std::nullopt},
        {std::string("example.com/a\0b", 15), std::nullopt},
    };
    for (const auto& item : cases) {
        const auto url = NetworkManager::sharedInstance().smartURLForString(item.text);
        // Both sides are optionals, so a URL where none is expected, none where one is expected,
        // and a wrong text all fail.
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, item.url) << item.text;
    }
}

TEST(NetworkManagerTest, ImageURLsByExtensionInAnyCase) {
    // The table expects png, jpg and gif to count in any letter case, while "jpeg" does not.
    for (const auto& [text, image] : std::vector<std::pair<std::string, bool>>{{"ftp://h/a.png", true},
                                                                               {"ftp://h/a.PNG", true},
                                                                               {"ftp://h/a.JpG", true},
                                                                               {"ftp://h/a.gif", true},
                                                                               {"ftp://h/a.jpeg", false},
                                                                               {"ftp://h/a", false},
                                                                               {"ftp://h/a.mp3", false}})
        EXPECT_EQ(NetworkManager::isImageURL(URL::URLWithString(text)), image) << text;
}

// Adds nothing to DataFolderTest; it only gives these tests its fresh documents() folder.
class NetworkManagerFileTest : public DataFolderTest {};

TEST_F(NetworkManagerFileTest, TestImageIsCopiedOnceUntilItsSizeChanges) {
    auto& files = NSFileManager::defaultManager();
    const std::string source = documents() + "/picture.png";
    ASSERT_TRUE(files.createFileAtPath(source, Data{1, 2, 3}));
    const auto copy = NetworkManager::pathForTestImage(source);
    ASSERT_TRUE(copy);
    // The copy keeps the source's file name but sits in the manager's temporary folder.
    EXPECT_EQ(*copy, NetworkManager::temporaryFolder() + "/picture.png");
    EXPECT_EQ(files.contentsAtPath(*copy), (Data{1, 2, 3}));

    // Same size: the copy stays as it is.
    ASSERT_TRUE(files.createFileAtPath(source, Data{4, 5, 6}));
    // The source still holds 3 bytes, so the old copy with {1, 2, 3} is kept, although its bytes
    // differ.
    EXPECT_EQ(NetworkManager::pathForTestImage(source), copy);
    EXPECT_EQ(files.contentsAtPath(*copy), (Data{1, 2, 3}));

    // Going from 3 to 2 bytes is a size change, so the next call writes the copy again with {7,
    // 8}.
    ASSERT_TRUE(files.createFileAtPath(source, Data{7, 8}));
    EXPECT_EQ(NetworkManager::pathForTestImage(source), copy);
    EXPECT_EQ(files.contentsAtPath(*copy), (Data{7, 8}));
    // A source that does not exist gives no path.
    EXPECT_FALSE(NetworkManager::pathForTestImage(documents() + "/missing.png"));
}

TEST_F(NetworkManagerFileTest, TemporaryPathsAreFreshAndNotCreated) {
    const auto first = NetworkManager::pathForTemporaryFileWithPrefix("upload");
    const auto second = NetworkManager::pathForTemporaryFileWithPrefix("upload");
    EXPECT_NE(first, second);
    // rfind at position 0 is a prefix check: the path must start with the temporary folder,
    // "/upload" and a dash.
    EXPECT_EQ(first.rfind(NetworkManager::temporaryFolder() + "/upload-", 0), 0u);
    EXPECT_FALSE(NSFileManager::defaultManager().fileExistsAtPath(first));
}

} // namespace
