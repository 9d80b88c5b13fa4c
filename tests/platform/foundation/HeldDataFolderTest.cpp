#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSFileManager.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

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
    HeldDataFolder::setMovedObserver([&](const std::string& path) {
        ++told;
        named = path;
    });
    fs::rename(home, home + ".moved");
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(writeFileAtomically(home + "/Preferences.json", "{}"));
    HeldDataFolder::setMovedObserver({});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(named, home);
}

} // namespace
