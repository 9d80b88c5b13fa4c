/*
 * Checks that each row dialog acts on the file it was opened for, even when the listed files
 * change before it is answered. Every test opens a dialog from a row, changes files on disk and
 * then reloads or relists. It then answers the dialog and checks both the files on disk and the
 * rows shown. The fixture adds helpers to HomeScreenTest, whose screen, driver and path helpers
 * the tests use. runUntil waits, up to a limit, for work that completes on later turns of the main
 * run loop.
 */
#include "library/HomeScreenTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/MicrophonePermission.h"
#include "shared/DocumentsLayout.h"
#include "shared/SettingsKeys.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

class HomeRowDialogsTest : public HomeScreenTest {
  protected:
    // Files here make up the second section when iCloud sync is on.
    std::string mirror(const std::string& name) const { return documents() + "/ICloud/" + name; }
    // Settles after sorting so that the row order, and with it each more-button identifier, is
    // fixed before a test taps by identifier.
    void showSortedByName() {
        show();
        home->sortOptionSelected(SortCriteria::name);
        driver.settle();
    }
    // A menu item can be chosen only from an open menu, and the alert it opens is the dialog the
    // test answers later.
    void openMenuItem(const std::string& identifier, const std::string& item) {
        ASSERT_TRUE(driver.tap(identifier));
        ASSERT_TRUE(driver.chooseMenuItem(item));
        ASSERT_TRUE(driver.alert()) << item << " opened nothing";
    }
    void typeNewName(const std::string& name) { driver.alert()->textFields().front()->text = name; }
    // Lists the mirror again, as a refresh from iCloud does, and publishes it.
    void mirrorChanges() {
        home->viewModel->loadICloudFiles();
        driver.settle();
    }
};

// b is row 0 when Delete opens; a.mp3 then takes row 0 and b moves to row 1, so looking the file
// up by row at answer time would trash a instead.
TEST_F(HomeRowDialogsTest, DeleteAnsweredAfterTheListChangedMovesTheFileItWasOpenedFor) {
    writeTextFile(local("b.mp3"), "b");
    writeTextFile(local("c.mp3"), "c");
    showSortedByName();
    openMenuItem("home.cell.more.0.0", "Delete");
    writeTextFile(local("a.mp3"), "a"); // a recording saved meanwhile takes row 0
    home->reloadFiles();
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_EQ(readTextFile(trash("b.mp3")), "b");
    EXPECT_TRUE(std::filesystem::exists(local("a.mp3")));
    EXPECT_EQ(titlesOfSection(), (Names{"a", "c"}));
}

// Same shape for Rename: b keeps its contents under the new name and a is untouched.
TEST_F(HomeRowDialogsTest, RenameAnsweredAfterTheListChangedRenamesTheFileItWasOpenedFor) {
    writeTextFile(local("b.mp3"), "b");
    showSortedByName();
    openMenuItem("home.cell.more.0.0", "Rename");
    writeTextFile(local("a.mp3"), "a");
    home->reloadFiles();
    typeNewName("renamed");
    ASSERT_TRUE(driver.tapAlertButton("Submit"));
    EXPECT_EQ(readTextFile(local("renamed.mp3")), "b");
    EXPECT_EQ(readTextFile(local("a.mp3")), "a");
}

// The rename is opened on b (row 1.0), then a pushes b to row 1. The delete is opened on c (row
// 1.1 of a, c, renamed), then removing a pulls c to row 0. Each must still act on its own file, in
// both the mirror and the container, and leave the local file alone.
TEST_F(HomeRowDialogsTest, ICloudDialogsActOnTheirOwnFileAfterTheMirrorChanged) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    writeTextFile(local("local.mp3"), "local");
    writeTextFile(mirror("b.m4a"), "b");
    writeTextFile(mirror("c.m4a"), "c");
    // An iCloud rename renames the cloud document first.
    const std::string container = ApplicationHome::iCloudContainerPath();
    // The container starts empty except for b, the cloud document the rename must move.
    std::filesystem::remove_all(container);
    std::filesystem::create_directories(container);
    writeTextFile(container + "/b.m4a", "b");
    showSortedByName();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return titlesOfSection(1) == Names{"b", "c"}; }, 5));

    openMenuItem("home.cell.more.1.0", "Rename");
    writeTextFile(mirror("a.m4a"), "a");
    mirrorChanges();
    typeNewName("renamed");
    ASSERT_TRUE(driver.tapAlertButton("Submit"));
    // The rename finishes on a later turn, so the test waits for the renamed mirror file before
    // reading contents.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return std::filesystem::exists(mirror("renamed.m4a")); }, 5));
    EXPECT_EQ(readTextFile(mirror("renamed.m4a")), "b");
    EXPECT_EQ(readTextFile(container + "/renamed.m4a"), "b");
    EXPECT_EQ(readTextFile(mirror("a.m4a")), "a");
    EXPECT_EQ(readTextFile(local("local.mp3")), "local");
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
            return titlesOfSection(1) == Names{"a", "c", "renamed"};
        },
        5));

    openMenuItem("home.cell.more.1.1", "Delete");
    std::filesystem::remove(mirror("a.m4a"));
    mirrorChanges(); // c moves up to row 0
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_FALSE(std::filesystem::exists(mirror("c.m4a")));
    EXPECT_TRUE(std::filesystem::exists(mirror("renamed.m4a")));
    EXPECT_TRUE(std::filesystem::exists(local("local.mp3")));
    std::filesystem::remove_all(container);
}

// Identifiers read home.cell.more.<section>.<row>, and moreButtonOfRow takes row then section.
// Both sections have a row 0, so only the section part tells their menus apart.
TEST_F(HomeRowDialogsTest, RowIdentifiersNameTheSectionSoEachMenuReachesItsOwnFile) {
    // The menu's file is what counts here; the recording screen stays shut.
    MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::denied);
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    writeTextFile(local("local.mp3"), "x");
    writeTextFile(mirror("cloud.mp3"), "x");
    show();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return titlesOfSection(1) == Names{"cloud"}; }, 5));
    EXPECT_EQ(moreButtonOfRow(0, 0)->accessibilityIdentifier, "home.cell.more.0.0");
    EXPECT_EQ(moreButtonOfRow(0, 1)->accessibilityIdentifier, "home.cell.more.1.0");
    for (const auto& [identifier, expected] : {std::pair{"home.cell.more.0.0", local("local.mp3")},
                                               std::pair{"home.cell.more.1.0", mirror("cloud.mp3")}}) {
        ASSERT_TRUE(driver.tap(identifier));
        ASSERT_TRUE(driver.chooseMenuItem("Continue Rec"));
        EXPECT_EQ(home->contRecfileName, expected);
        // Closes the alert left open after Continue Rec so the next pass starts with none shown.
        ASSERT_TRUE(driver.tapAlertButton("Cancel"));
    }
}

// tapRow takes section then row. After twenty more files land and the trash is relisted, b sits
// wherever the file system order puts it; Move File must still restore b and leave exactly the
// twenty.
TEST_F(HomeRowDialogsTest, RestoreAnsweredAfterTheTrashChangedRestoresTheFileItWasOpenedFor) {
    writeTextFile(trash("b.mp3"), "b");
    show(Screen::trash);
    ASSERT_EQ(titlesOfSection(), (Names{"b"}));
    EXPECT_TRUE(driver.tapRow(0, 0));
    ASSERT_TRUE(driver.alert());
    // More lands in the trash meanwhile; the file system lists it in an order of its own.
    for (int index = 0; index < 20; ++index)
        writeTextFile(trash("a" + std::to_string(index) + ".mp3"), "a");
    home->deletedViewModel->loadDeletedFiles();
    ASSERT_TRUE(driver.tapAlertButton("Move File"));
    EXPECT_EQ(readTextFile(local("b.mp3")), "b");
    EXPECT_EQ(home->arrDeletedItem().size(), 20u);
}

// The Delete dialog opened on a is answered after a is gone and b holds row 0: nothing is trashed
// and the stored count stays 5. Rename opened on b and answered once the list is empty shows
// nothing and creates no file.
TEST_F(HomeRowDialogsTest, DialogWhoseFileIsGoneByTheAnswerDoesNothing) {
    writeTextFile(local("a.mp3"), "a");
    writeTextFile(local("b.mp3"), "b");
    NSUserDefaults::standardUserDefaults().setInteger(5, SettingsKey::recordingCount);
    showSortedByName();
    openMenuItem("home.cell.more.0.0", "Delete");
    std::filesystem::remove(local("a.mp3"));
    home->reloadFiles();
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_TRUE(std::filesystem::exists(local("b.mp3")));
    EXPECT_TRUE(std::filesystem::is_empty(documents() + "/Deleted"));
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey(SettingsKey::recordingCount), 5);

    openMenuItem("home.cell.more.0.0", "Rename");
    std::filesystem::remove(local("b.mp3"));
    home->reloadFiles();
    typeNewName("other");
    ASSERT_TRUE(driver.tapAlertButton("Submit"));
    EXPECT_FALSE(driver.alert()) << "no alert for a file that is no longer listed";
    EXPECT_FALSE(std::filesystem::exists(local("other.mp3")));
}

// The mirror file is removed without relisting, so the row names a missing file. The failed move
// shows an Error alert and logs a line with the path, and the row then leaves section 1.
TEST_F(HomeRowDialogsTest, ICloudFileThatCannotBeMovedShowsTheErrorAndIsNamedOnTheConsole) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    writeTextFile(mirror("cloud.m4a"), "x");
    show();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return titlesOfSection(1) == Names{"cloud"}; }, 5));
    openMenuItem("home.cell.more.1.0", "Delete");
    std::filesystem::remove(mirror("cloud.m4a")); // gone behind the list's back
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertTitle, "Error");
    EXPECT_TRUE(console.contains("Move failed: ")) << testing::PrintToString(console.lines());
    EXPECT_TRUE(console.contains(mirror("cloud.m4a")));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return titlesOfSection(1).empty(); }, 5));
}

} // namespace
