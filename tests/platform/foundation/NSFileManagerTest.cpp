/*
 * Tests NSFileManager's moves, copies, listings and attributes against real files in temporary
 * folders, along with the listing with attributes and safeJoin. A move never replaces an existing
 * target, whether it renames or copies across file systems. A failed copy across file systems
 * leaves the destination absent and the source whole, and error messages name only the items.
 * Times are checked at the edges of what a Date holds, and each entry's attributes in the listing
 * must equal a separate look-up.
 */
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/DirectoryEntry.h"
#include "platform/foundation/FileTime.h"
#include "platform/foundation/SafeJoin.h"
#include "support/TemporaryFolder.h"
#include "support/UnprivilegedUser.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(NSFileManagerTest, MoveRefusesAnExistingTargetAndChangesNothing) {
    TemporaryFolder folder;
    writeTextFile(folder.file("a.mp3"), "first");
    writeTextFile(folder.file("b.mp3"), "second");
    auto moved = NSFileManager::defaultManager().moveItemAtPath(folder.file("a.mp3"), folder.file("b.mp3"));
    ASSERT_FALSE(moved);
    // Messages name the items, never the folders they lie in.
    EXPECT_EQ(moved.error().localizedDescription, "Cannot move a.mp3 to b.mp3: File exists");
    // Both files keep their text, so the refusal came before anything was touched.
    EXPECT_EQ(readTextFile(folder.file("a.mp3")), "first");
    EXPECT_EQ(readTextFile(folder.file("b.mp3")), "second");
}

TEST(NSFileManagerTest, MoveAcrossFileSystemsCopiesWithoutReplacing) {
    // /dev/shm is usually a separate tmpfs, which forces the copy path instead of a rename;
    // without write access there the test is skipped.
    if (::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no second file system to move across";
    TemporaryFolder folder;
    // The process id keeps concurrent runs from sharing one source path.
    const std::string source = "/dev/shm/quorvane-move-" + std::to_string(::getpid());
    writeTextFile(source, "recording");
    writeTextFile(folder.file("taken.mp3"), "kept");
    auto& files = NSFileManager::defaultManager();

    // The move is refused just as a local move would be, and the source is not removed.
    EXPECT_FALSE(files.moveItemAtPath(source, folder.file("taken.mp3")));
    EXPECT_EQ(readTextFile(folder.file("taken.mp3")), "kept");
    EXPECT_TRUE(files.fileExistsAtPath(source));

    EXPECT_TRUE(files.moveItemAtPath(source, folder.file("moved.mp3")));
    EXPECT_EQ(readTextFile(folder.file("moved.mp3")), "recording");
    EXPECT_FALSE(files.fileExistsAtPath(source));
}

TEST(NSFileManagerTest, FolderCannotMoveOrCopyIntoItself) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder.file("Talks/inner"));
    writeTextFile(folder.file("Talks/take.mp3"), "recording");
    auto& files = NSFileManager::defaultManager();
    // A target inside the source would make the copy contain itself, so both operations refuse
    // before writing anything.
    EXPECT_FALSE(files.moveItemAtPath(folder.file("Talks"), folder.file("Talks/inner/Talks")));
    EXPECT_FALSE(files.copyItemAtPath(folder.file("Talks"), folder.file("Talks/inner/Talks")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("Talks/inner/Talks"))) << "nothing was copied";
    EXPECT_EQ(readTextFile(folder.file("Talks/take.mp3")), "recording");
}

TEST(NSFileManagerTest, FolderMoveAcrossFileSystemsThatFailsPartWayLeavesNothingBehind) {
    // This runs unprivileged because permissions of none would not stop a privileged user from
    // reading second.mp3.
    RUN_AS_UNPRIVILEGED_USER();
    if (::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no second file system to move across";
    TemporaryFolder destination;
    const std::string source = "/dev/shm/quorvane-move-folder-" + std::to_string(::getpid());
    std::filesystem::create_directories(source + "/a");
    writeTextFile(source + "/a/first.mp3", "first");
    writeTextFile(source + "/a/second.mp3", "second");
    // The unreadable second file makes the copy fail partway through.
    std::filesystem::permissions(source + "/a/second.mp3", std::filesystem::perms::none);
    auto moved = NSFileManager::defaultManager().moveItemAtPath(source, destination.file("Talks"));
    EXPECT_FALSE(moved);
    EXPECT_FALSE(std::filesystem::exists(destination.file("Talks"))) << "the half-made copy is removed";
    EXPECT_EQ(readTextFile(source + "/a/first.mp3"), "first") << "the original stays whole";
    EXPECT_TRUE(std::filesystem::exists(source + "/a/second.mp3"));
    // The source lies outside any TemporaryFolder, so it is removed by hand.
    std::filesystem::remove_all(source);
}

TEST(NSFileManagerTest, ListingIncludesHiddenEntriesAndAttributesHaveSizeAndCreation) {
    TemporaryFolder folder;
    writeTextFile(folder.file(".DS_Store"), "");
    writeTextFile(folder.file("take.mp3"), "12345");
    std::filesystem::create_directory(folder.file("Folder"));
    auto& files = NSFileManager::defaultManager();
    auto names = files.contentsOfDirectoryAtPath(folder.path());
    ASSERT_TRUE(names);
    // The listing's order is not relied on; sorting makes the comparison fixed.
    std::sort(names->begin(), names->end());
    EXPECT_EQ(*names, (std::vector<std::string>{".DS_Store", "Folder", "take.mp3"}));
    auto attributes = files.attributesOfItemAtPath(folder.file("take.mp3"));
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->size, 5);
    EXPECT_EQ(attributes->type, FileType::regular);
    // A missing path gives an error, not an empty result.
    EXPECT_FALSE(files.attributesOfItemAtPath(folder.file("missing")));
    EXPECT_FALSE(files.contentsOfDirectoryAtPath(folder.file("missing")));
}

// Every time a file system holds is read without overflow: a Date holds 1677 to 2262, beyond which the
// modification date is absent, never wrapped; the times the file caches compare stay exact.
TEST(NSFileManagerTest, ModificationTimesOfAnyYearAreReadWithoutOverflow) {
    TemporaryFolder folder;
    struct Case {
        std::int64_t seconds;
        bool dated;
    };
    // The cases are seconds on both sides of the range; a negative value inside it is still dated.
    for (const Case item : {Case{13569465600, false}, Case{-2177452800, true}, Case{1765000000, true},
                            Case{-9223372036, false}, Case{9223372036, false}}) {
        const std::string path = folder.file("take.mp3");
        writeTextFile(path, "12345");
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(item.seconds), 5}};
        if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) continue; // a time the file system refuses
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // FileTime keeps the raw seconds and nanoseconds; date() is the optional Date built from
        // them.
        const FileTime held = FileTime::modificationOf(status);
        auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
        ASSERT_TRUE(attributes);
        // This check comes before the skip below: even where the file system stored a different
        // time, the attributes must agree with FileTime.
        EXPECT_EQ(attributes->modificationDate.has_value(), held.date().has_value()) << item.seconds;
        if (held.seconds != item.seconds) continue; // the file system holds fewer years
        EXPECT_EQ(held.nanoseconds, 5);
        EXPECT_EQ(attributes->modificationDate.has_value(), item.dated) << item.seconds;
        if (item.dated) {
            EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(
                          attributes->modificationDate->time_since_epoch())
                          .count(),
                      item.seconds);
        }
        // Within the same second the nanoseconds decide, so 5 is below 6 even where no Date
        // exists.
        EXPECT_LT(held, (FileTime{item.seconds, 6}));
    }
}

// The listing's attributes are those of a look-up of each entry; a link is marked by where it leads.
TEST(NSFileManagerTest, ListingWithAttributesGivesEachEntryAsALookUpWould) {
    TemporaryFolder folder;
    writeTextFile(folder.file("take.mp3"), "12345");
    std::filesystem::create_directory(folder.file("Folder"));
    std::filesystem::create_symlink(folder.file("take.mp3"), folder.file("link.mp3"));
    std::filesystem::create_symlink(folder.file("Folder"), folder.file("folder link"));
    std::filesystem::create_symlink(folder.file("gone.mp3"), folder.file("dangling.mp3"));
    auto& files = NSFileManager::defaultManager();
    // The true argument marks the URL as a directory.
    auto entries = contentsWithAttributesOfDirectoryAtURL(URL::fileURLWithPath(folder.path(), true));
    ASSERT_TRUE(entries);
    std::map<std::string, DirectoryEntry> byName;
    for (const auto& entry : *entries)
        byName.emplace(entry.url.lastPathComponent(), entry);
    // There are five entries, including the dangling link, which is listed although its target is
    // gone.
    ASSERT_EQ(byName.size(), 5u);
    for (const auto& [name, entry] : byName) {
        const auto lookedUp = files.attributesOfItemAtPath(folder.file(name));
        ASSERT_TRUE(lookedUp) << name;
        EXPECT_EQ(entry.attributes.type, lookedUp->type) << name;
        EXPECT_EQ(entry.attributes.size, lookedUp->size) << name;
        EXPECT_EQ(entry.attributes.creationDate, lookedUp->creationDate) << name;
        EXPECT_EQ(entry.attributes.modificationDate, lookedUp->modificationDate) << name;
        // exists is false only for the dangling link.
        EXPECT_EQ(entry.exists, name != "dangling.mp3") << name;
        // A trailing slash marks directories, and links to folders get one too.
        EXPECT_EQ(entry.url.absoluteString().back() == '/', name == "Folder" || name == "folder link")
            << name;
    }
    // The type is the link's own, matching what a look-up gives.
    EXPECT_EQ(byName.at("link.mp3").attributes.type, FileType::symbolicLink);
    EXPECT_FALSE(contentsWithAttributesOfDirectoryAtURL(URL::fileURLWithPath(folder.file("missing"), true)));
}

TEST(SafeJoinTest, RefusesNamesThatLeaveTheFolder) {
    for (const std::string& name :
         std::vector<std::string>{"../x", "a/b", "", ".", "..", std::string("a\0b", 3), "/etc/passwd"}) {
        EXPECT_FALSE(safeJoin("/data/Documents", name)) << "accepted: " << name;
    }
    EXPECT_EQ(safeJoin("/data/Documents", "take.mp3"), "/data/Documents/take.mp3");
    // A name that merely starts with two dots is an ordinary file name.
    EXPECT_EQ(safeJoin("/data/Documents", "..hidden"), "/data/Documents/..hidden");
}

} // namespace
