/*
 * Checks that once the data folder is held and moved away, no path that writes into it makes the
 * old path again or writes into a new folder placed there. The fixture records the folder's device
 * and inode, registers them with HeldDataFolder, and renames the folder. TearDown removes whatever
 * now sits at the old path and renames the folder back, ignoring errors so that it still runs
 * after a failed test. roadsThatMakeFolders lists each writing path as a named callable that
 * reports success, and both tests expect every one of them to fail.
 */
#include "cloud/ftp/NetworkManager.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DownloadFile.h"
#include "platform/foundation/HeldDataFolder.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ICloud.h"
#include "platform/system/MFMailComposeViewController.h"
#include "recording/UnlistedFile.h"
#include "shared/CloudUtility.h"
#include "support/DataFolderTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

// The test program's data folder, held as a device holds it and moved away; put back and let go of at
// the end, whatever happened.
class MovedDataFolderTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The identity is read while the folder is still at its home path, before it is held and
        // renamed.
        struct stat status {};
        ASSERT_EQ(::stat(home.c_str(), &status), 0);
        device_ = status.st_dev;
        inode_ = status.st_ino;
        HeldDataFolder::hold(home, device_, inode_);
        // From here on, the old path does not exist.
        fs::rename(home, moved);
    }
    void TearDown() override {
        std::error_code ignored;
        // Removal comes first, because a folder made at the old path during the test would block
        // the rename back.
        fs::remove_all(home, ignored);
        fs::rename(moved, home, ignored);
        // Released last, once the folder is back at home.
        HeldDataFolder::release(device_, inode_);
    }

    const std::string home = TestDataFolderEnvironment::home();
    const std::string moved = home + ".moved";
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

struct Road {
    const char* name;
    std::function<bool()> succeeds; // made or wrote what it makes
};

// Each road that makes folders or files in the data folder, as the screens take it.
std::vector<Road> roadsThatMakeFolders(const std::string& home, const std::string& picture) {
    return {
        {"mail",
         [] {
             auto mail = std::make_shared<MFMailComposeViewController>();
             mail->setSubject("Try it");
             mail->sendMail();
             // Success means the mail was saved to a path.
             return mail->savedPath().has_value();
         }},
        {"a download into a new folder",
         [home] {
             // Either making a folder under the documents or creating a download file counts as a
             // write.
             return !CloudUtility::createDirectoryWithFolderName("Lectures").empty() ||
                    DownloadFile::create(home + "/Documents").ok();
         }},
        {"FTP's temporary file", [picture] { return NetworkManager::pathForTestImage(picture).has_value(); }},
        {"iCloud staging",
         [home] {
             ICloud cloud(home + "/iCloud");
             std::optional<bool> saved;
             cloud.saveAndCloseDocumentWithName(
                 "take.mp3", dataFromString("take"),
                 [&](auto, auto, std::optional<Error> error) { saved = !error; });
             // Waits on the main run loop, with a limit of 10, for the save callback. A timeout
             // counts as failure, and so does a reported error.
             return RunLoop::main().runUntil([&] { return saved.has_value(); }, 10) && *saved;
         }},
        {"a recording", [home] { return UnlistedFile::create(home + "/Documents/take.mp3", 0600).ok(); }},
        {"the settings", [home] { return writeFileAtomically(home + "/Preferences.json", "{}").ok(); }},
    };
}

TEST_F(MovedDataFolderTest, NoRoadMakesItAgainAtItsOldPath) {
    TemporaryFolder pictures;
    writeTextFile(pictures.file("picture.png"), "png");
    for (const auto& road : roadsThatMakeFolders(home, pictures.file("picture.png"))) {
        EXPECT_FALSE(road.succeeds()) << road.name;
        EXPECT_FALSE(fs::exists(home)) << road.name << " made the data folder again";
    }
}

// A device started at the old path afterwards is alone with what it keeps there.
TEST_F(MovedDataFolderTest, NoRoadWritesInTheFolderThatTookItsPlace) {
    // The new folder has the old path but not the held device and inode.
    fs::create_directories(home + "/Documents");
    writeTextFile(home + "/Preferences.json", "the second device's");
    const auto before = filesBelow(home);
    TemporaryFolder pictures;
    writeTextFile(pictures.file("picture.png"), "png");
    for (const auto& road : roadsThatMakeFolders(home, pictures.file("picture.png"))) {
        EXPECT_FALSE(road.succeeds()) << road.name;
        // The snapshot is compared after each road, so a failure names the road that wrote.
        EXPECT_EQ(filesBelow(home), before) << road.name;
    }
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        entries.push_back(fs::relative(entry.path(), home).string());
    std::sort(entries.begin(), entries.end());
    // Listing folders as well catches an empty folder that a road might make.
    EXPECT_EQ(entries, (std::vector<std::string>{"Documents", "Preferences.json"})) << "no folder was made";
}

} // namespace
