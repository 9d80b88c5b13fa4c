/*
 * Tests of the home screen's iCloud section: reloads coalesced after a burst of change notices,
 * documents fetched into the local mirror on appearance, the sign-in alert, deleting an iCloud
 * row, and the order in which a rename touches the cloud document and its mirror.
 * ReloadCountingHome records reload times on the manual clock instead of reloading.
 */
#include "library/HomeICloudMirrorFixture.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ICloud.h"
#include "shared/DocumentsLayout.h"
#include "shared/SettingsKeys.h"
#include "support/ManualTime.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

// A home screen that notes when it reloads its iCloud section, on the run loop's clock.
class ReloadCountingHome : public HomeVC {
  public:
    // Records the clock time instead of reloading, so the test can count reloads without a table.
    void reloadICloudSection() override { reloadTimes.push_back(RunLoop::main().now()); }
    std::vector<TimeInterval> reloadTimes;
};

class HomeICloudMirrorTest : public HomeICloudMirrorFixture {
  protected:
    void showWithICloud() {
        // The sync setting is switched on before the screen is shown.
        NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
        show();
        home->sortOptionSelected(SortCriteria::name);
        driver.settle();
    }
};

TEST_F(HomeICloudMirrorTest, ABurstOfChangesGivesOneReloadAfterTheLast) {
    ManualTime time;
    auto counting = std::make_shared<ReloadCountingHome>();
    const TimeInterval start = time.now();
    for (int change = 0; change < 3; ++change) {
        counting->iCloudFilesDidChange({}, {});
        time.advance(0.1);
    }
    const TimeInterval last = start + 0.2;
    time.advance(0.29);
    EXPECT_TRUE(counting->reloadTimes.empty());
    time.advance(0.02);
    ASSERT_EQ(counting->reloadTimes.size(), 1u) << "one reload 0.4 s after the last change";
    EXPECT_GE(counting->reloadTimes.front(), last + 0.4 - 1e-9);
    time.advance(1);
    EXPECT_EQ(counting->reloadTimes.size(), 1u);
}

TEST_F(HomeICloudMirrorTest, ComingOnScreenFetchesEveryDocumentIntoTheMirror) {
    writeTextFile(container() + "/one.m4a", "1");
    writeTextFile(container() + "/two.mp3", "2");
    showWithICloud();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return titlesOfSection(1) == Names{"one", "two"}; }, 5));
    EXPECT_EQ(readTextFile(mirror("one.m4a")), "1");
    EXPECT_EQ(readTextFile(mirror("two.mp3")), "2");
}

TEST_F(HomeICloudMirrorTest, UnavailableICloudAsksToSignIn) {
    show();
    // An available iCloud raises no alert; only the unavailable notice asks the user to sign in.
    home->iCloudAvailabilityDidChange(true, "", URL::fileURLWithPath(container()));
    driver.settle();
    EXPECT_FALSE(driver.alert());
    home->iCloudAvailabilityDidChange(false, "", URL::fileURLWithPath(container()));
    driver.settle();
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertTitle, NSLocalizedString("iCloud not available"));
}

TEST_F(HomeICloudMirrorTest, DeletingAnICloudRowMovesTheMirrorFileToTheTrashThenDeletesTheDocument) {
    writeTextFile(container() + "/cloud.m4a", "c");
    showWithICloud();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return titlesOfSection(1) == Names{"cloud"}; }, 5));
    ASSERT_TRUE(driver.tap("home.cell.more.1.0"));
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    // The mirror file goes to the trash at once, while the container document and the row go
    // later, so both are waited for.
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_EQ(readTextFile(trash("cloud.m4a")), "c");
    EXPECT_TRUE(
        RunLoop::main().runUntil([&] { return !std::filesystem::exists(container() + "/cloud.m4a"); }, 5));
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return titlesOfSection(1).empty(); }, 5));
}

TEST_F(HomeICloudMirrorTest, LocalDeleteWhoseMoveFailsKeepsTheICloudDocument) {
    writeTextFile(container() + "/take.mp3", "cloud copy");
    writeTextFile(local("take.mp3"), "t");
    show();
    ASSERT_TRUE(driver.tap("home.cell.more.0.0"));
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    // Removing the local file makes the move to the trash fail; the iCloud document of the same
    // name must then stay.
    std::filesystem::remove(local("take.mp3"));
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertTitle, "Error");
    ICloud::sharedCloud().updateFiles();
    // The cloud is refreshed and the run loop turned so that any deletion that was started would
    // have time to show.
    RunLoop::main().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(readTextFile(container() + "/take.mp3"), "cloud copy");
}

TEST_F(HomeICloudMirrorTest, ICloudRenameRenamesTheDocumentFirstAndTheMirrorOnlyAfterIt) {
    writeTextFile(container() + "/a.m4a", "a");
    writeTextFile(container() + "/taken.m4a", "t");
    showWithICloud();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return titlesOfSection(1) == Names{"a", "taken"}; }, 5));
    // Another device took the name in iCloud, the mirror does not know it yet.
    writeTextFile(container() + "/b.m4a", "other device");
    const auto row = home->rowFileAtIndexPath(IndexPath::indexPathForRow(0, 1));
    ASSERT_TRUE(row);
    home->renameFile("b", *row);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return driver.alert() != nullptr; }, 5));
    EXPECT_EQ(driver.alert()->alertTitle, NSLocalizedString("File Exists"));
    ASSERT_TRUE(driver.tapAlertButton(driver.alert()->actions().front()->title));
    // After the refusal, the mirror still holds a.m4a unchanged, and the same row is reused for
    // the second rename.
    EXPECT_EQ(readTextFile(mirror("a.m4a")), "a");

    home->renameFile("c", *row);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return std::filesystem::exists(mirror("c.m4a")); }, 5));
    // The container document is renamed with its content, and only then is the mirror's old file
    // gone.
    EXPECT_EQ(readTextFile(container() + "/c.m4a"), "a");
    EXPECT_FALSE(std::filesystem::exists(mirror("a.m4a")));
}

} // namespace
