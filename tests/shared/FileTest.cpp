/*
 * Checks File and filesInDirectory against a real temporary folder. File is built from a file URL
 * and reads its size and creation date from disk on each call, which is why the test rewrites and
 * then removes the file between reads. filesInDirectory returns every entry, hidden ones and
 * folders included, and prints what it loaded; ConsoleCapture collects those lines.
 */
#include "shared/File.h"
#include "shared/FileListing.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(FileTest, MembersFollowTheUrlAndReadAttributesAnew) {
    TemporaryFolder folder;
    writeTextFile(folder.file("take.mp3"), "abc");
    File file(URL::fileURLWithPath(folder.file("take.mp3")));
    EXPECT_EQ(file.nameWithExtension(), "take.mp3");
    EXPECT_EQ(file.path(), folder.file("take.mp3"));
    EXPECT_EQ(file.fileSize(), 3);
    EXPECT_TRUE(file.creationDate());
    EXPECT_EQ(file.previewItemURL(), file.url);
    writeTextFile(folder.file("take.mp3"), "abcdef");
    // The size follows the rewrite, so nothing is cached from construction.
    EXPECT_EQ(file.fileSize(), 6);
    std::filesystem::remove(folder.file("take.mp3"));
    // A removed file reads as size zero and no creation date, not as an error.
    EXPECT_EQ(file.fileSize(), 0);
    EXPECT_FALSE(file.creationDate());
}

TEST(FileListingTest, ListsEveryEntryAndSaysSo) {
    TemporaryFolder folder;
    {
        ConsoleCapture console;
        EXPECT_TRUE(filesInDirectory(folder.path()).empty());
        // Even an empty listing prints one line, with an empty list.
        EXPECT_EQ(console.lines(), std::vector<std::string>{"Loaded files: []"});
    }
    writeTextFile(folder.file(".DS_Store"), "");
    std::filesystem::create_directory(folder.file("ICloud"));
    auto entries = filesInDirectory(folder.path());
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.url.lastPathComponent());
    // The names are sorted because the test does not rely on the order of the listing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".DS_Store", "ICloud"}));
}

TEST(FileListingTest, MissingFolderGivesNothingAndTwoLines) {
    ConsoleCapture console;
    EXPECT_TRUE(filesInDirectory("/no/such/folder").empty());
    auto lines = console.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Error reading contents of directory at path: /no/such/folder");
    // The second line only has to start with "Error: "; the rest is whatever the system reports.
    EXPECT_EQ(lines[1].rfind("Error: ", 0), 0u);
}

} // namespace
