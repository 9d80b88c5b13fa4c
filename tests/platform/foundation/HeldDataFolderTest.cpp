#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSFileManager.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A data folder held as a device holds it, let go of at the end.
class HeldDataFolderTest : public testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(home);
        struct stat status {};
        ASSERT_EQ(::stat(home.c_str(), &status), 0);
        device_ = status.st_dev;
        inode_ = status.st_ino;
        HeldDataFolder::hold(home, device_, inode_);
    }
    void TearDown() override { HeldDataFolder::release(device_, inode_); }

    TemporaryFolder folder;
    const std::string home = folder.file("users/anna/hm");
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

// Where it stands, everything inside it is made and written; nothing above it or in its place is made
// once it moved, whichever way the path is written; beside it everything goes on as before.
TEST_F(HeldDataFolderTest, OnceMovedNothingIsMadeAtItsPathOrAboveAndBesideItAllGoesOn) {
    auto& files = NSFileManager::defaultManager();
    ASSERT_TRUE(files.createDirectoryAtPath(home + "/Outbox/a", true));
    ASSERT_TRUE(writeFileAtomically(home + "/Preferences.json", "{}"));

    fs::rename(folder.file("users"), folder.file("users.moved"));
    const struct {
        std::string path;
        bool intermediates;
    } refused[] = {
        {home + "/Outbox", true},
        {home + "/Outbox", false},
        {home, true},
        {home, false},
        {home + "/", false},
        {folder.file("users/anna"), true},
        {folder.file("users"), false},
        {folder.file("users/anna/../anna/hm/tmp"), true},
        {folder.file("users/./anna//hm/iCloud/.saving"), true},
    };
    for (const auto& [path, intermediates] : refused) {
        const auto made = files.createDirectoryAtPath(path, intermediates);
        ASSERT_FALSE(made) << path;
        EXPECT_NE(made.error().localizedDescription.find("the data folder " + home + " moved away"),
                  std::string::npos)
            << made.error().localizedDescription;
        EXPECT_FALSE(fs::exists(folder.file("users"))) << path;
    }
    EXPECT_FALSE(writeFileAtomically(home + "/Preferences.json", "{}"));
    EXPECT_FALSE(fs::exists(folder.file("users")));

    // Beside it (a sibling that only shares the beginning of its name, another folder) all goes on.
    EXPECT_TRUE(files.createDirectoryAtPath(folder.file("users.moved/anna/hm2/x"), true));
    EXPECT_TRUE(files.createDirectoryAtPath(folder.file("elsewhere/y"), true));
    EXPECT_TRUE(writeFileAtomically(folder.file("elsewhere/y/f"), "z"));
}

// Another folder at the old path (a device started there later) is never written as the one held.
TEST_F(HeldDataFolderTest, AFolderThatTookItsPlaceIsNotWritten) {
    fs::rename(home, home + ".moved");
    fs::create_directories(home + "/Documents");
    writeTextFile(home + "/Preferences.json", "theirs");
    const auto before = filesBelow(home);
    auto& files = NSFileManager::defaultManager();
    EXPECT_FALSE(files.createDirectoryAtPath(home + "/Outbox", true));
    EXPECT_FALSE(files.createDirectoryAtPath(home + "/Outbox", false));
    EXPECT_FALSE(writeFileAtomically(home + "/Preferences.json", "mine"));
    EXPECT_FALSE(files.moveItemAtPath(home + ".moved/Preferences.json", home + "/Documents/p"));
    EXPECT_EQ(filesBelow(home), before);
    EXPECT_FALSE(fs::exists(home + "/Outbox"));

    // Moved back, it is the folder held again.
    fs::remove_all(home);
    fs::rename(home + ".moved", home);
    EXPECT_TRUE(writeFileAtomically(home + "/Preferences.json", "mine"));
}

TEST_F(HeldDataFolderTest, ItsMovingIsToldOnce) {
    int told = 0;
    std::string named;
    HeldDataFolder::setGoneObserver([&](const std::string& path, HeldDataFolder::Departure) {
        ++told;
        named = path;
    });
    fs::rename(home, home + ".moved");
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(writeFileAtomically(home + "/Preferences.json", "{}"));
    HeldDataFolder::setGoneObserver({});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(named, home);
}

// However it left, its leaving is told as what it is, once and in every refusal: a folder whose path
// leads elsewhere moved, one that is no more was removed, whatever stands at the path now.
TEST_F(HeldDataFolderTest, ItsLeavingIsToldAsWhatItIs) {
    struct Case {
        const char* name;
        std::function<void()> leave;
        HeldDataFolder::Departure told;
        std::string says;
    };
    const std::string moved = "the data folder " + home + " moved away while the device ran";
    const std::string removed = "the data folder " + home + " was removed while the device ran";
    const Case cases[] = {
        {"renamed away", [&] { fs::rename(home, home + ".moved"); }, HeldDataFolder::Departure::moved, moved},
        {"moved, another folder in its place",
         [&] {
             fs::rename(home, home + ".moved");
             fs::create_directories(home);
         },
         HeldDataFolder::Departure::moved, moved},
        {"removed", [&] { fs::remove_all(home); }, HeldDataFolder::Departure::removed, removed},
        {"removed, a file in its place",
         [&] {
             fs::remove_all(home);
             writeTextFile(home, "a file");
         },
         HeldDataFolder::Departure::removed, removed},
        {"moved, then removed where it went",
         [&] {
             fs::rename(home, home + ".moved");
             fs::remove_all(home + ".moved");
         },
         HeldDataFolder::Departure::removed, removed},
    };
    for (const auto& leaving : cases) {
        SCOPED_TRACE(leaving.name);
        std::error_code ignored;
        fs::remove_all(home, ignored);
        fs::remove_all(home + ".moved", ignored);
        fs::create_directories(home);
        struct stat status {};
        ASSERT_EQ(::stat(home.c_str(), &status), 0);
        HeldDataFolder::release(device_, inode_);
        device_ = status.st_dev;
        inode_ = status.st_ino;
        HeldDataFolder::hold(home, device_, inode_);
        std::vector<HeldDataFolder::Departure> told;
        HeldDataFolder::setGoneObserver(
            [&](const std::string&, HeldDataFolder::Departure how) { told.push_back(how); });

        leaving.leave();
        const auto made = NSFileManager::defaultManager().createDirectoryAtPath(home + "/Outbox", true);
        const auto written = writeFileAtomically(home + "/Preferences.json", "{}");
        HeldDataFolder::setGoneObserver({});
        ASSERT_FALSE(made);
        EXPECT_NE(made.error().localizedDescription.find(leaving.says), std::string::npos)
            << made.error().localizedDescription;
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().localizedDescription.find(leaving.says), std::string::npos)
            << written.error().localizedDescription;
        EXPECT_EQ(told, std::vector<HeldDataFolder::Departure>{leaving.told});
    }
    std::error_code ignored;
    fs::remove_all(home + ".moved", ignored);
}

} // namespace
