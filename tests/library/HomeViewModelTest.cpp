/*
 * Runs HomeViewModel against a real documents folder: the local list, the mirror list under
 * ICloud, sorting, the stored sort choice, renames and moves to Deleted. observedModel hooks both
 * change closures, so each test can check how many reports came and which names the latest one
 * held, alongside the files left on disk. Local operations report before they return. The mirror
 * listing is published through the main queue, so tests run the main run loop (awaitICloudReports)
 * before reading iCloud results.
 */
#include "library/HomeViewModel.h"
#include "library/LibraryTestSupport.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "shared/SettingsKeys.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

class HomeViewModelTest : public DataFolderTest {
  protected:
    // The three folders the model works on: recordings directly in documents(), the mirror in its
    // ICloud subfolder and the trash in its Deleted subfolder.
    std::string local(const std::string& name) const { return documents() + "/" + name; }
    std::string mirror(const std::string& name) const { return documents() + "/ICloud/" + name; }
    std::string trash(const std::string& name) const { return documents() + "/Deleted/" + name; }

    // A model that counts and keeps what its closures report.
    std::shared_ptr<HomeViewModel> observedModel() {
        // The closures capture the fixture by this, so the reports land in its counters and name
        // lists, whichever test holds the model.
        auto model = std::make_shared<HomeViewModel>();
        model->onLocalFilesChanged = [this](const auto& files) {
            ++localReports;
            reportedLocal = namesOf(files);
        };
        model->onICloudFilesChanged = [this](const auto& files) {
            ++iCloudReports;
            reportedICloud = namesOf(files);
        };
        return model;
    }
    // Counts reports rather than checking a flag, because earlier reports (from a sort or a first
    // listing) already raised iCloudReports; a test waits for the count it has reached plus the
    // one it expects. The limit is five seconds of main run loop time.
    void awaitICloudReports(int count) {
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return iCloudReports >= count; }, 5));
    }

    ConsoleCapture console; // the listing's own lines stay out of the test output
    // Counts are kept apart from the names so a test can tell that a call reported nothing, even
    // when the last names would match anyway.
    int localReports = 0;
    int iCloudReports = 0;
    Names reportedLocal;
    Names reportedICloud;
};

TEST_F(HomeViewModelTest, LocalListKeepsRecordingsAndFoldersOnly) {
    // Hidden entries and the names of the trash and mirror folders carrying an extension are left
    // out of the local list, even as plain files; only a.mp3 of these survives.
    for (auto name : {"a.mp3", "Deleted.mp3", "ICloud.m4a", ".hidden.mp3", ".DS_Store"})
        writeTextFile(local(name), "x");
    std::filesystem::create_directory(local("Talks"));
    // A link whose target does not exist gives no entry, so the expected count is two: a.mp3 and
    // the folder Talks.
    std::filesystem::create_symlink(local("gone.mp3"), local("dangling.mp3"));
    auto model = observedModel();
    model->setSort(SortCriteria::name, true);
    model->loadLocalFiles();
    EXPECT_EQ(model->localFiles.size(), 2u);
    EXPECT_EQ(reportedLocal, (Names{"a.mp3", "Talks"}));
}

TEST_F(HomeViewModelTest, ICloudListLeavesOutWholeSpecialNamesAndArrivesOnTheMainQueue) {
    // Unlike the local list, the mirror keeps Deleted.mp3; only the whole name Deleted (the folder
    // made below) and hidden entries are left out.
    for (auto name : {"Deleted.mp3", ".DS_Store", ".x.mp3", "take.m4a"})
        writeTextFile(mirror(name), "x");
    std::filesystem::create_directory(mirror("Deleted"));
    auto model = observedModel();
    model->setSort(SortCriteria::name, true);
    model->loadICloudFiles();
    // loadICloudFiles returns before anything is published; the list changes only once the main
    // run loop handles the queued result.
    EXPECT_TRUE(model->iCloudFiles.empty()) << "published only when the main queue runs";
    awaitICloudReports(1);
    EXPECT_EQ(reportedICloud, (Names{"Deleted.mp3", "take.m4a"}));
    EXPECT_EQ(namesOf(model->iCloudFiles), reportedICloud);
}

TEST_F(HomeViewModelTest, MissingMirrorFolderGivesAnEmptyICloudList) {
    // With no mirror folder the model still reports, with an empty list, so a waiting screen is
    // not left without an answer.
    std::filesystem::remove_all(documents() + "/ICloud");
    auto model = observedModel();
    model->loadICloudFiles();
    awaitICloudReports(1);
    EXPECT_TRUE(reportedICloud.empty());
}

TEST_F(HomeViewModelTest, SortReordersWithoutListingAgainAndReadsAttributesOncePerListing) {
    // The creation dates rise b, C, a. With no sort set, the listing comes in that same
    // date-ascending order.
    writeFilesInCreationOrder({{local("b.mp3"), 30}, {local("C.mp3"), 10}, {local("a.mp3"), 20}});
    auto model = observedModel();
    model->loadLocalFiles();
    EXPECT_EQ(reportedLocal, (Names{"b.mp3", "C.mp3", "a.mp3"}));
    struct Step {
        SortCriteria criteria;
        bool ascending;
        Names expected;
    };
    // Traced with sizes b 30, C 10, a 20: date descending gives a, C, b; name ascending compares
    // without case, so a, b, C; size ascending gives C, a, b, and descending the reverse.
    for (const auto& step : {Step{SortCriteria::date, false, {"a.mp3", "C.mp3", "b.mp3"}},
                             Step{SortCriteria::name, true, {"a.mp3", "b.mp3", "C.mp3"}},
                             Step{SortCriteria::name, false, {"C.mp3", "b.mp3", "a.mp3"}},
                             Step{SortCriteria::size, true, {"C.mp3", "a.mp3", "b.mp3"}},
                             Step{SortCriteria::size, false, {"b.mp3", "a.mp3", "C.mp3"}}}) {
        model->setSort(step.criteria, step.ascending);
        EXPECT_EQ(reportedLocal, step.expected) << rawValue(step.criteria) << " " << step.ascending;
    }
    // Sizes are those of the last listing until the folder is listed again.
    writeFileOfSize(local("C.mp3"), 99);
    // C is now 99 bytes on disk, but setSort works on the sizes read by the last listing, so C
    // stays last.
    model->setSort(SortCriteria::size, false);
    EXPECT_EQ(reportedLocal, (Names{"b.mp3", "a.mp3", "C.mp3"}));
    // A new listing reads 99 for C, which then leads the size-descending order.
    model->loadLocalFiles();
    EXPECT_EQ(reportedLocal, (Names{"C.mp3", "b.mp3", "a.mp3"}));
}

// Folder times of the last moments say nothing (a file system's clock moves in steps); a folder last
// changed an hour ago tells every change after it.
TEST_F(HomeViewModelTest, AReloadKeepsTheListingOnlyWhileNoEntryWasAddedRemovedOrRenamed) {
    writeFilesInCreationOrder({{local("a.mp3"), 10}, {local("b.mp3"), 20}});
    auto model = observedModel();
    model->loadLocalFiles();
    // Rewriting a file in place leaves the folder's own times alone, yet the folder was changed
    // moments ago, so the reload lists it again and reads a as 30 bytes.
    writeFileOfSize(local("a.mp3"), 30); // changed in place: the folder's times do not tell
    model->reloadLocalFilesIfFolderChanged();
    EXPECT_EQ(reportedLocal, (Names{"a.mp3", "b.mp3"}));
    model->setSort(SortCriteria::size, false);
    EXPECT_EQ(reportedLocal, (Names{"a.mp3", "b.mp3"})) << "a recent folder is listed again";

    const auto anHourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // Backdating the folder makes any later add, remove or rename show as a newer folder time.
    std::filesystem::last_write_time(documents(), anHourAgo);
    model->loadLocalFiles();
    // The in-place write to 5 bytes leaves the backdated folder time alone: the reload reports
    // once more but keeps the listing, so a still sorts as 30 bytes ahead of b's 20, and no
    // listing line reaches the console.
    writeFileOfSize(local("a.mp3"), 5);
    const std::size_t linesBefore = console.lines().size();
    const int reportsBefore = localReports;
    model->reloadLocalFilesIfFolderChanged();
    EXPECT_EQ(localReports, reportsBefore + 1);
    EXPECT_EQ(reportedLocal, (Names{"a.mp3", "b.mp3"})) << "the sizes of the listing are kept";
    EXPECT_EQ(console.lines().size(), linesBefore) << "no folder read, no listing line";

    struct Change {
        const char* name;
        std::function<void()> make;
        Names expected;
    };
    // Each change starts from a backdated folder and a fresh listing. With sizes a 5, b 20, c 1
    // and size descending still in force, adding c gives b, a, c; the rename keeps that place for
    // d; removing b leaves a, d.
    for (const Change& change :
         {Change{"added", [&] { writeFileOfSize(local("c.mp3"), 1); }, {"b.mp3", "a.mp3", "c.mp3"}},
          Change{"renamed",
                 [&] { std::filesystem::rename(local("c.mp3"), local("d.mp3")); },
                 {"b.mp3", "a.mp3", "d.mp3"}},
          Change{"removed", [&] { std::filesystem::remove(local("b.mp3")); }, {"a.mp3", "d.mp3"}}}) {
        std::filesystem::last_write_time(documents(), anHourAgo);
        model->loadLocalFiles();
        change.make();
        model->reloadLocalFilesIfFolderChanged();
        EXPECT_EQ(reportedLocal, change.expected) << change.name;
    }
}

TEST_F(HomeViewModelTest, SortChoiceIsStoredAndSurvivesARestart) {
    auto model = observedModel();
    // The criteria are stored by their raw value and the direction as a bool, and the sort reports
    // the local list once.
    model->setSort(SortCriteria::size, false);
    auto& defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults.stringForKey(SettingsKey::selectedSortCriteria), "size");
    EXPECT_EQ(defaults.objectForKey(SettingsKey::isAscending), NSUserDefaults::Value(false));
    EXPECT_EQ(localReports, 1);
    RunLoop::main().runPending();
    EXPECT_EQ(iCloudReports, 0) << "the iCloud list is reported only while iCloudSync is on";

    NSUserDefaults::resetStandardUserDefaults(); // as a new process reads it
    HomeViewModel restarted;
    EXPECT_EQ(restarted.lastSortCriteria, SortCriteria::size);
    EXPECT_FALSE(restarted.lastSortAscending);
}

// Each stored key is read on its own: a missing or unknown criteria string ("Size" with a capital
// counts as unknown) falls back to date, while a stored direction is still kept, as the
// "anything", false case shows. With nothing stored the model starts at date ascending.
TEST_F(HomeViewModelTest, StoredSortValuesAreReadStrictly) {
    struct Case {
        std::optional<std::string> criteria;
        std::optional<bool> ascending;
        SortCriteria expectedCriteria;
        bool expectedAscending;
    };
    for (const auto& entry :
         {Case{std::nullopt, std::nullopt, SortCriteria::date, true},
          Case{"Size", std::nullopt, SortCriteria::date, true},
          Case{"anything", false, SortCriteria::date, false}, Case{"name", true, SortCriteria::name, true}}) {
        auto& defaults = NSUserDefaults::standardUserDefaults();
        // Both keys are cleared first so a value from the previous case cannot leak into this one.
        defaults.removeObjectForKey(SettingsKey::selectedSortCriteria);
        defaults.removeObjectForKey(SettingsKey::isAscending);
        if (entry.criteria) defaults.setString(*entry.criteria, SettingsKey::selectedSortCriteria);
        if (entry.ascending) defaults.setBool(*entry.ascending, SettingsKey::isAscending);
        HomeViewModel model;
        EXPECT_EQ(model.lastSortCriteria, entry.expectedCriteria) << entry.criteria.value_or("(none)");
        EXPECT_EQ(model.lastSortAscending, entry.expectedAscending);
    }
    EXPECT_EQ(sortCriteriaFromRawValue("date"), SortCriteria::date);
    EXPECT_EQ(rawValue(SortCriteria::name), "name");
}

TEST_F(HomeViewModelTest, SortReportsTheICloudListTooWhileICloudSyncIsOn) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    writeFileOfSize(mirror("b.mp3"), 1);
    writeFileOfSize(mirror("a.mp3"), 2);
    auto model = observedModel();
    model->loadICloudFiles();
    awaitICloudReports(1);
    model->setSort(SortCriteria::name, false);
    // With iCloudSync on, setSort re-sorts and reports the iCloud list synchronously, without
    // waiting for the main queue.
    EXPECT_EQ(iCloudReports, 2) << "reported at once, on the calling thread";
    EXPECT_EQ(reportedICloud, (Names{"b.mp3", "a.mp3"}));
}

TEST_F(HomeViewModelTest, RenameCases) {
    struct Case {
        std::string existing;
        std::string newName;
        RenameStatus status;
        std::string expectedName; // on disk afterwards
    };
    // The extension of the old file is kept and written in lower case (Talk.MP3 becomes
    // Meeting.mp3); a file without one gets a trailing dot. nameTaken is decided on the full new
    // name with that extension, and a name holding a slash is refused.
    for (const auto& entry : {Case{"Talk.MP3", "Meeting", RenameStatus::renamed, "Meeting.mp3"},
                              Case{"notes", "x", RenameStatus::renamed, "x."},
                              Case{"a.mp3", "b", RenameStatus::nameTaken, "a.mp3"},
                              Case{"a.mp3", "sub/b", RenameStatus::invalidName, "a.mp3"}}) {
        // Every case starts from an empty documents folder holding only Deleted, so files from the
        // previous case cannot collide with this one's names.
        std::filesystem::remove_all(documents());
        std::filesystem::create_directories(documents() + "/Deleted");
        writeTextFile(local(entry.existing), "recording");
        writeTextFile(local("b.mp3"), "other");
        auto model = observedModel();
        model->loadLocalFiles();
        const int reportsBefore = localReports;
        const auto outcome = model->renameLocalFile(local(entry.existing), entry.newName);
        SCOPED_TRACE(entry.existing + " -> " + entry.newName);
        EXPECT_EQ(outcome.status, entry.status);
        EXPECT_EQ(readTextFile(local(entry.expectedName)), "recording");
        EXPECT_EQ(readTextFile(local("b.mp3")), "other");
        if (entry.status == RenameStatus::renamed) {
            EXPECT_EQ(outcome.formerName, entry.existing);
            EXPECT_EQ(outcome.newPath, local(entry.expectedName));
            EXPECT_EQ(localReports, reportsBefore + 1);
            EXPECT_NE(std::find(reportedLocal.begin(), reportedLocal.end(), entry.expectedName),
                      reportedLocal.end());
        } else {
            EXPECT_EQ(localReports, reportsBefore) << "a refused rename lists nothing";
        }
    }
}

TEST_F(HomeViewModelTest, RenameAddressesTheRecordingByPathAndReportsAFailedMove) {
    writeTextFile(local("a.mp3"), "a");
    writeTextFile(local("b.mp3"), "b");
    auto model = observedModel();
    model->loadLocalFiles();
    // Renaming looks the file up by path, not by position, so re-sorting between listing and
    // renaming cannot make it act on the wrong recording.
    model->setSort(SortCriteria::name, false); // the old index 0 is now b.mp3
    EXPECT_EQ(model->renameLocalFile(local("a.mp3"), "first").status, RenameStatus::renamed);
    EXPECT_EQ(readTextFile(local("first.mp3")), "a");
    EXPECT_EQ(readTextFile(local("b.mp3")), "b");

    // A path that is not in the local list is refused before the disk is touched.
    EXPECT_EQ(model->renameLocalFile(local("elsewhere.mp3"), "x").status, RenameStatus::notListed);

    std::filesystem::remove(local("b.mp3")); // gone from disk behind the list's back
    const int reportsBefore = localReports;
    // The file is still listed but the move fails on disk; the model returns the error text and
    // lists the folder again, which drops b.mp3.
    const auto outcome = model->renameLocalFile(local("b.mp3"), "second");
    EXPECT_EQ(outcome.status, RenameStatus::moveFailed);
    EXPECT_FALSE(outcome.errorDescription.empty());
    EXPECT_EQ(localReports, reportsBefore + 1) << "the list is read from disk again";
    EXPECT_EQ(reportedLocal, (Names{"first.mp3"}));
}

TEST_F(HomeViewModelTest, ICloudRenameGivesTheFormerNameAndTheNewPath) {
    writeTextFile(mirror("Take.M4A"), "take");
    writeTextFile(mirror("other.m4a"), "other");
    auto model = observedModel();
    model->loadICloudFiles();
    awaitICloudReports(1);
    // The extension is lower-cased here too (.M4A becomes .m4a); the outcome comes back at once,
    // while the refreshed mirror list arrives later through the main queue.
    auto outcome = model->renameICloudFile(mirror("Take.M4A"), "Interview");
    EXPECT_EQ(outcome.status, RenameStatus::renamed);
    EXPECT_EQ(outcome.formerName, "Take.M4A");
    EXPECT_EQ(outcome.newPath, mirror("Interview.m4a"));
    awaitICloudReports(2);
    EXPECT_EQ(readTextFile(mirror("Interview.m4a")), "take");
    EXPECT_EQ(model->renameICloudFile(mirror("Interview.m4a"), "other").status, RenameStatus::nameTaken);
    // The mirror file is not in the local list, so the local rename refuses it.
    EXPECT_EQ(model->renameLocalFile(mirror("Interview.m4a"), "x").status, RenameStatus::notListed);
}

TEST_F(HomeViewModelTest, MoveToDeletedPutsAFileBesideOneOfTheSameName) {
    writeTextFile(local("a.mp3"), "new recording");
    writeTextFile(trash("a.mp3"), "trashed earlier");
    writeTextFile(local("b.mp3"), "b");
    auto model = observedModel();
    model->loadLocalFiles();
    // The trash already holds an a.mp3, so the incoming file is put beside it as "a 1.mp3" and the
    // earlier one is kept.
    model->moveToDeleted(model->localFiles);
    EXPECT_EQ(readTextFile(trash("a.mp3")), "trashed earlier");
    EXPECT_EQ(readTextFile(trash("a 1.mp3")), "new recording");
    EXPECT_EQ(readTextFile(trash("b.mp3")), "b");
    EXPECT_TRUE(reportedLocal.empty());

    // The list on which a later sort works is the one read after the move: nothing comes back.
    model->setSort(SortCriteria::name, false);
    EXPECT_TRUE(reportedLocal.empty());

    const int reportsBefore = localReports;
    // Moving an empty selection still lists the folder and reports once.
    model->moveToDeleted({});
    EXPECT_EQ(localReports, reportsBefore + 1);
}

TEST_F(HomeViewModelTest, FailedMoveToTheTrashSaysSo) {
    writeTextFile(local("a.mp3"), "a");
    auto model = observedModel();
    model->loadLocalFiles();
    std::filesystem::remove(local("a.mp3")); // gone behind the list's back
    // The move of a file that no longer exists is logged with its path rather than stopping the
    // rest.
    model->moveToDeleted(model->localFiles);
    EXPECT_TRUE(console.contains("Move failed: ")) << testing::PrintToString(console.lines());
    EXPECT_TRUE(console.contains(local("a.mp3")));
}

} // namespace
