/*
 * Exercises the home screen end to end through the test driver: the sort menu and the stored sort
 * choice, row details and accessibility, and search filtering. It also covers row menus, swipe
 * actions, edit-mode selection, downloads that land while a browser is shown, the iCloud mirror
 * section and the trash screen. Each test writes files under the temporary documents folder, shows
 * the screen and acts through taps, menus and alerts. It then checks both the rows shown and the
 * files on disk. Row titles are file names without extension, and most tests sort by name first so
 * that row indexes are known.
 */
#include "library/HomeScreenTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/MicrophonePermission.h"
#include "player/PlayerViewController.h"
#include "shared/DocumentsLayout.h"
#include "shared/LandDownload.h"
#include "shared/SettingsKeys.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Names = std::vector<std::string>;

// One visible sort-menu action as a test sees it: its title and whether it is checked. The
// defaulted == lets whole menus be compared with EXPECT_EQ.
struct MenuEntry {
    std::string title;
    bool on;
    bool operator==(const MenuEntry&) const = default;
};

// Collects the sort button menu's visible actions in display order. This yields Name, Date and
// Size even though the outer menu's only child is the inline Sort submenu, as the next test
// checks.
std::vector<MenuEntry> sortMenuOf(HomeVC& home) {
    std::vector<MenuEntry> entries;
    for (const auto& action : home.navigationItem().rightBarButtonItem()->menu->visibleActions()) {
        entries.push_back({action->title, action->state == UIMenuElementState::on});
    }
    return entries;
}

// Files are created in the order b, c, a, while their size order is b, a, c, so date and size give
// different row orders. Date ascending is in force at first, marked by the arrow in its title.
TEST_F(HomeScreenTest, SortMenuMarksTheOrderInForceAndStoresTheChoice) {
    writeFilesInCreationOrder({{local("b.mp3"), 1}, {local("c.mp3"), 3}, {local("a.mp3"), 2}});
    show();
    auto sortButton = home->navigationItem().rightBarButtonItem();
    EXPECT_EQ(sortButton->accessibilityIdentifier, "home.sortButton");
    auto outer = sortButton->menu;
    ASSERT_EQ(outer->children.size(), 1u);
    auto inner = std::dynamic_pointer_cast<UIMenu>(outer->children.front());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->title, "Sort");
    EXPECT_EQ(inner->options, UIMenuOptionsDisplayInline);
    EXPECT_EQ(sortMenuOf(*home),
              (std::vector<MenuEntry>{{"Name", false}, {"Date   \u2191 ", true}, {"Size", false}}));
    EXPECT_EQ(titlesOfSection(), (Names{"b", "c", "a"}));

    auto& defaults = NSUserDefaults::standardUserDefaults();
    // One menu choice: what is tapped, the menu expected afterwards, the stored criterion and
    // direction, and the row order that follows.
    struct Step {
        std::string choice;
        std::vector<MenuEntry> menu;
        std::string stored;
        bool storedAscending;
        Names rows;
    };
    // Choosing the active Date entry flips it to descending: rows a, c, b, the arrow turned and
    // isAscending false. Choosing Size or Name switches to that criterion ascending. Only the
    // active entry carries an arrow and the check.
    for (const auto& step : {Step{"Date   \u2191 ",
                                  {{"Name", false}, {"Date   \u2193 ", true}, {"Size", false}},
                                  "date",
                                  false,
                                  {"a", "c", "b"}},
                             Step{"Size",
                                  {{"Name", false}, {"Date", false}, {"Size   \u2191 ", true}},
                                  "size",
                                  true,
                                  {"b", "a", "c"}},
                             Step{"Name",
                                  {{"Name   \u2191 ", true}, {"Date", false}, {"Size", false}},
                                  "name",
                                  true,
                                  {"a", "b", "c"}}}) {
        ASSERT_TRUE(driver.tap("home.sortButton"));
        ASSERT_TRUE(driver.chooseMenuItem(step.choice));
        SCOPED_TRACE(step.choice);
        EXPECT_EQ(sortMenuOf(*home), step.menu);
        EXPECT_EQ(defaults.stringForKey(SettingsKey::selectedSortCriteria), step.stored);
        EXPECT_EQ(defaults.boolForKey(SettingsKey::isAscending), step.storedAscending);
        EXPECT_EQ(titlesOfSection(), step.rows);
    }

    // A new screen, as after a restart, starts with the stored order.
    NSUserDefaults::resetStandardUserDefaults();
    show();
    EXPECT_EQ(sortMenuOf(*home)[0], (MenuEntry{"Name   \u2191 ", true}));
    EXPECT_EQ(titlesOfSection(), (Names{"a", "b", "c"}));
}

// A three-second silent WAV gives a known duration and size; the folder Talks is listed as a
// second row beside it.
TEST_F(HomeScreenTest, HomeListShowsLocalRecordingsWithTheirDetails) {
    writeSilentWav(local("Interview.wav"), 3);
    std::filesystem::create_directory(local("Talks"));
    home = show();
    auto& table = *home->tblViewMp3Files;
    EXPECT_EQ(home->title(), NSLocalizedString("Mp3Files"));
    EXPECT_EQ(table.accessibilityIdentifier, "home.fileTable");
    EXPECT_EQ(home->navigationItem().leftBarButtonItem()->accessibilityIdentifier, "home.settingsButton");
    EXPECT_EQ(home->btn_delete->accessibilityIdentifier, "home.deleteButton");
    EXPECT_EQ(home->btn_upload->titleForState(UIControlStateNormal), NSLocalizedString("Upload"));
    EXPECT_EQ(home->searchController->searchBar()->placeholder, NSLocalizedString("Search Files"));
    ASSERT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(headerText(0), NSLocalizedString("Local Recording's"));
    EXPECT_EQ(table.heightForHeaderInSection(0), 45);
    EXPECT_EQ(table.heightForRowAtIndexPath({0, 0}), 60);
    EXPECT_TRUE(emptyStateTexts().empty());
    EXPECT_EQ(table.separatorStyle, UITableViewCellSeparatorStyle::none);

    home->sortOptionSelected(SortCriteria::name);
    driver.settle();
    ASSERT_EQ(titlesOfSection(), (Names{"Interview", "Talks"}));
    // The duration is measured off the main thread; the row is drawn again when it arrives.
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return detailOfRow(0).find("00:03 sec") != std::string::npos; }, 10))
        << detailOfRow(0);
    // The detail reads date, duration and size separated by bars. The date varies, so it is cut
    // off at the first "  |  " and reused to compare the rest of the detail and the accessibility
    // label exactly.
    auto cell = table.cellForRowAtIndexPath({0, 0});
    const std::string detail = cell->detailTextLabel()->text;
    const std::string date = detail.substr(0, detail.find("  |  "));
    EXPECT_FALSE(date.empty());
    EXPECT_EQ(detail, date + "  |  00:03 sec |  93.00 KB");
    // The content view, not the cell, is the accessibility element, and its label joins name,
    // duration, date and size.
    EXPECT_EQ(cell->contentView()->accessibilityLabel, "Interview, 00:03 sec, " + date + ", 93.00 KB");
    EXPECT_TRUE(cell->contentView()->isAccessibilityElement);
    EXPECT_FALSE(cell->isAccessibilityElement);
    // File and folder rows get the same four-item menu, and each identifier ends with section 0
    // and the row.
    for (int row : {0, 1}) {
        auto more = moreButtonOfRow(row);
        ASSERT_TRUE(more);
        EXPECT_EQ(more->accessibilityIdentifier, "home.cell.more.0." + std::to_string(row));
        EXPECT_EQ(more->accessibilityLabel, NSLocalizedString("More options"));
        EXPECT_TRUE(more->showsMenuAsPrimaryAction);
        EXPECT_EQ(more->menu->title, "More Options");
        Names titles;
        for (const auto& action : more->menu->visibleActions())
            titles.push_back(action->title);
        EXPECT_EQ(titles, (Names{"Continue Rec", "Open In", "Rename", "Delete"}));
    }
    EXPECT_EQ(moreButtonOfRow(1)->accessibilityHint, "Options for Talks");

    // A folder is not played: the row says so in an alert.
    EXPECT_TRUE(driver.tapRow(0, 1));
    auto alert = driver.alert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle, NSLocalizedString("Quorvane"));
    EXPECT_EQ(alert->message, NSLocalizedString("openAudioFile"));
}

// A browser downloads while it lies over the home screen, which does not appear again when it closes: the
// landing itself brings the file into the list, whatever thread it landed on. Another folder's does not.
TEST_F(HomeScreenTest, ADownloadIsListedAsItLands) {
    writeTextFile(local("a.mp3"), "a");
    show();
    home->sortOptionSelected(SortCriteria::name);
    auto browser = std::make_shared<UIViewController>();
    browser->modalPresentationStyle = UIModalPresentationStyle::pageSheet;
    home->presentViewController(browser, false);
    driver.settle();
    // Each landing runs on its own thread and is joined before returning, so the data always lands
    // off the main thread and the list must pick it up through the main run loop.
    const auto landIn = [](const std::string& folder, const std::string& name) {
        std::thread fetcher([folder, name] {
            EXPECT_TRUE(landDownloadedData(Data{'m', 'p', '3'}, folder, name));
        });
        fetcher.join();
    };
    // A file landing in the Deleted folder must not enter the list: once two rows appear, they are
    // exactly a and b.
    landIn(documents() + "/Deleted", "elsewhere.mp3");
    landIn(documents(), "b.mp3");
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return titlesOfSection().size() == 2; }, 10));
    EXPECT_EQ(titlesOfSection(), (Names{"a", "b"}));
    EXPECT_EQ(home->presentedViewController(), browser) << "the browser stays on top";
}

// With sync on, section 1 lists the ICloud folder under its own header. Trailing swipe actions
// exist only in section 0; index path {0, 1} is row 0 of section 1.
TEST_F(HomeScreenTest, ICloudSyncAddsTheMirrorSection) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    writeTextFile(local("local.mp3"), "x");
    writeTextFile(documents() + "/ICloud/cloud.m4a", "x");
    show();
    auto& table = *home->tblViewMp3Files;
    ASSERT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(headerText(0), NSLocalizedString("Local Recording's"));
    EXPECT_EQ(headerText(1), NSLocalizedString("iCloud Sync Recording's"));
    EXPECT_EQ(titlesOfSection(0), (Names{"local"}));
    EXPECT_EQ(titlesOfSection(1), (Names{"cloud"}));
    EXPECT_EQ(table.trailingSwipeActionsForRowAtIndexPath({0, 0}).size(), 1u);
    EXPECT_TRUE(table.trailingSwipeActionsForRowAtIndexPath({0, 1}).empty())
        << "only local rows are swiped away";

    // In edit mode an iCloud row is not selected for file operations.
    home->setEditing(true, false);
    // tapRow takes section then row. The tap is accepted, but neither the table selection nor
    // either selection list gains the iCloud row.
    EXPECT_TRUE(driver.tapRow(1, 0));
    EXPECT_TRUE(table.indexPathsForSelectedRows().empty());
    EXPECT_TRUE(home->arrTemp.empty());
    EXPECT_TRUE(home->arrTempDeleted.empty());
}

// With sync on but an empty mirror, section 1's header collapses to height 0. Section 0 keeps its
// height of 45 even when a search leaves it with no rows.
TEST_F(HomeScreenTest, EmptySectionHasNoHeaderWhileAFilteringSearchKeepsIt) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    writeTextFile(local("talk.mp3"), "x");
    show();
    EXPECT_EQ(home->tblViewMp3Files->heightForHeaderInSection(0), 45);
    EXPECT_EQ(home->tblViewMp3Files->heightForHeaderInSection(1), 0);
    search("nothing");
    EXPECT_EQ(home->tblViewMp3Files->numberOfRowsInSection(0), 0);
    EXPECT_EQ(home->tblViewMp3Files->heightForHeaderInSection(0), 45);
}

// The empty state points to a record button, so the screen text must show one labelled Record.
// Adding a file clears the empty state. A search with no match shows a search-specific pair of
// texts, and ending the search brings the row back.
TEST_F(HomeScreenTest, EmptyStatesSayWhyTheListIsEmpty) {
    show();
    EXPECT_EQ(emptyStateTexts(),
              (Names{"No Recordings Yet", "Tap the record button to create your first audio file."}));
    EXPECT_NE(driver.screenText().find("\nbutton [Record] (home.recordButton)\n"), std::string::npos)
        << "the record button the empty state speaks of can be found by its label:\n"
        << driver.screenText();

    writeTextFile(local("Talk.mp3"), "x");
    home->reloadFiles();
    driver.settle();
    EXPECT_TRUE(emptyStateTexts().empty());
    EXPECT_EQ(home->tblViewMp3Files->separatorStyle, UITableViewCellSeparatorStyle::none);

    search("zzz");
    EXPECT_EQ(emptyStateTexts(), (Names{"No files found", "Try a different search term."}));
    home->searchController->setActive(false);
    driver.settle();
    EXPECT_TRUE(emptyStateTexts().empty());
    EXPECT_EQ(titlesOfSection(), (Names{"Talk"}));
}

TEST_F(HomeScreenTest, SearchIgnoresCaseAndNeverMatchesTheExtension) {
    for (auto name : {"talk.mp3", "Meeting TALK.m4a", "mp3 ideas.wav", "other.mp3"})
        writeTextFile(local(name), "x");
    show();
    home->sortOptionSelected(SortCriteria::name);
    search("TaLk");
    EXPECT_EQ(titlesOfSection(), (Names{"Meeting TALK", "talk"}));
    search("mp3");
    EXPECT_EQ(titlesOfSection(), (Names{"mp3 ideas"}));

    // A list refreshed during the search is filtered again with the same text.
    writeTextFile(local("MP3 later.mp3"), "x");
    home->reloadFiles();
    driver.settle();
    EXPECT_EQ(titlesOfSection(), (Names{"mp3 ideas", "MP3 later"}));
}

// The player receives the filtered list, not the full one, plus the tapped row's index within it:
// row 1 of beta, gamma beta is gamma beta.wav, index 1. The tap also leaves no row selected and
// currentPath at the documents folder.
TEST_F(HomeScreenTest, RowTappedDuringASearchOpensExactlyTheFilteredFile) {
    for (auto name : {"alpha.mp3", "beta.mp3", "gamma beta.wav"})
        writeTextFile(local(name), "x");
    show();
    home->sortOptionSelected(SortCriteria::name);
    search("BETA");
    ASSERT_EQ(titlesOfSection(), (Names{"beta", "gamma beta"}));
    EXPECT_TRUE(driver.tapRow(0, 1));
    auto player = std::dynamic_pointer_cast<PlayerViewController>(navigation->topViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(namesOf(player->records()), (Names{"beta.mp3", "gamma beta.wav"}));
    EXPECT_EQ(player->currentIndex(), 1);
    EXPECT_EQ(home->currentPath, documentsPath());
    EXPECT_TRUE(home->tblViewMp3Files->indexPathsForSelectedRows().empty());
}

// Swiping row 1 of the filtered list trashes gamma beta.mp3, not row 1 of the full list
// (beta.mp3). Afterwards both the shown rows and filteredLocalFiles drop it. A full re-sort by
// size after the search ends still counts only alpha and beta.
TEST_F(HomeScreenTest, SwipeDeleteDuringASearchMovesTheSwipedFile) {
    for (auto name : {"alpha.mp3", "beta.mp3", "gamma beta.mp3"})
        writeTextFile(local(name), name);
    show();
    home->sortOptionSelected(SortCriteria::name);
    search("beta");
    ASSERT_TRUE(driver.swipeRow(0, 1));
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    EXPECT_EQ(readTextFile(trash("gamma beta.mp3")), "gamma beta.mp3");
    EXPECT_TRUE(std::filesystem::exists(local("beta.mp3")));
    EXPECT_EQ(titlesOfSection(), (Names{"beta"}));
    EXPECT_EQ(namesOf(home->filteredLocalFiles()), (Names{"beta.mp3"}));
    home->searchController->setActive(false);
    home->sortOptionSelected(SortCriteria::size);
    driver.settle();
    EXPECT_EQ(home->tblViewMp3Files->numberOfRowsInSection(0), 2) << "a deleted row never comes back";
}

// rename drives the row menu's Rename alert, and dismissAlert taps the first action of whatever
// alert follows. The steps cover trimming spaces, a name already taken, a name with a slash and a
// file missing on disk.
TEST_F(HomeScreenTest, RenameFromTheRowMenu) {
    writeTextFile(local("Talk.MP3"), "talk");
    writeTextFile(local("zebra.mp3"), "zebra");
    show();
    home->sortOptionSelected(SortCriteria::name);
    driver.settle();
    auto rename = [&](int row, const std::string& newName) {
        ASSERT_TRUE(driver.tap("home.cell.more.0." + std::to_string(row)));
        ASSERT_TRUE(driver.chooseMenuItem("Rename"));
        auto alert = driver.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle, NSLocalizedString("Rename"));
        alert->textFields().front()->text = newName;
        ASSERT_TRUE(driver.tapAlertButton("Submit"));
    };
    auto dismissAlert = [&](const std::string& expectedTitle) {
        auto alert = driver.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle, expectedTitle);
        EXPECT_TRUE(driver.tapAlertButton(alert->actions().front()->title));
    };

    // The spaces around Meeting are dropped, and the new name keeps Talk's contents.
    rename(0, "  Meeting ");
    EXPECT_EQ(readTextFile(local("Meeting.mp3")), "talk");
    EXPECT_EQ(titlesOfSection(), (Names{"Meeting", "zebra"}));

    // zebra.mp3 already exists, so a File Exists alert appears and neither file is touched.
    rename(0, "zebra");
    dismissAlert(NSLocalizedString("File Exists"));
    EXPECT_EQ(readTextFile(local("Meeting.mp3")), "talk");
    EXPECT_EQ(readTextFile(local("zebra.mp3")), "zebra");

    // A name containing a slash is refused with an alert titled Rename.
    rename(0, "a/b");
    dismissAlert(NSLocalizedString("Rename"));

    std::filesystem::remove(local("Meeting.mp3")); // gone behind the list's back: the move fails
    rename(0, "other");
    auto error = driver.alert();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->alertTitle, "Error");
    EXPECT_FALSE(error->message.value_or("").empty());
}

// The confirmation sheet's first action is the destructive Delete. After it the file sits in
// Deleted, and re-sorting, which rebuilds the rows, does not bring a back.
TEST_F(HomeScreenTest, DeleteFromTheRowMenuMovesToTheTrashForGood) {
    writeTextFile(local("a.mp3"), "a");
    writeTextFile(local("b.mp3"), "b");
    show();
    home->sortOptionSelected(SortCriteria::name);
    driver.settle();
    ASSERT_TRUE(driver.tap("home.cell.more.0.0"));
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    auto sheet = driver.alert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->alertTitle, "Are you sure you want to move this file to deleted?");
    EXPECT_EQ(sheet->actions().front()->style, UIAlertActionStyle::destructive);
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_EQ(readTextFile(trash("a.mp3")), "a");
    EXPECT_EQ(titlesOfSection(), (Names{"b"}));
    home->sortOptionSelected(SortCriteria::name);
    driver.settle();
    EXPECT_EQ(titlesOfSection(), (Names{"b"}));
}

// Both Continue Rec and Delete act on the file in the filtered row: row 1 of beta, gamma beta is
// gamma beta.mp3, and row 0 is beta.mp3.
TEST_F(HomeScreenTest, RowMenuDuringASearchActsOnTheFileShownInTheRow) {
    // The menu's file is what counts here; the recording screen stays shut.
    MicrophonePermission::setRecordPermission(AVAudioSessionRecordPermission::denied);
    for (auto name : {"alpha.mp3", "beta.mp3", "gamma beta.mp3"})
        writeTextFile(local(name), name);
    show();
    home->sortOptionSelected(SortCriteria::name);
    search("BETA");
    ASSERT_TRUE(driver.tap("home.cell.more.0.1"));
    ASSERT_TRUE(driver.chooseMenuItem("Continue Rec"));
    EXPECT_TRUE(home->isContRec);
    EXPECT_EQ(home->contRecfileName, local("gamma beta.mp3"));
    ASSERT_TRUE(driver.tapAlertButton("Cancel"));

    ASSERT_TRUE(driver.tap("home.cell.more.0.0"));
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_EQ(readTextFile(trash("beta.mp3")), "beta.mp3");
    EXPECT_TRUE(std::filesystem::exists(local("alpha.mp3")));
    EXPECT_EQ(titlesOfSection(), (Names{"gamma beta"}));
}

// In edit mode each tap toggles a row in two lists. arrTemp gets new objects for the files, while
// arrTempDeleted compares equal to the listed files themselves. Email and Delete are enabled while
// something is selected, and Upload is disabled once both rows are deselected again.
TEST_F(HomeScreenTest, EditModeSelectionHoldsTheRowsTwiceAndDrivesTheButtons) {
    for (auto name : {"a.mp3", "b.mp3"})
        writeTextFile(local(name), "x");
    show();
    home->sortOptionSelected(SortCriteria::name);
    driver.settle();
    home->setEditing(true, false);
    EXPECT_TRUE(driver.tapRow(0, 0));
    EXPECT_TRUE(driver.tapRow(0, 1));
    EXPECT_EQ(namesOf(home->arrTemp), (Names{"a.mp3", "b.mp3"}));
    EXPECT_EQ(home->arrTempDeleted, home->arrMp3Files());
    EXPECT_NE(home->arrTemp.front(), home->arrMp3Files().front()) << "selection list 1 holds new objects";
    EXPECT_TRUE(home->btn_email->enabled);
    EXPECT_TRUE(driver.tapRow(0, 0));
    EXPECT_EQ(namesOf(home->arrTemp), (Names{"b.mp3"}));
    EXPECT_EQ(namesOf(home->arrTempDeleted), (Names{"b.mp3"}));
    EXPECT_TRUE(home->btn_delete->enabled);
    EXPECT_TRUE(driver.tapRow(0, 1));
    EXPECT_TRUE(home->arrTemp.empty());
    EXPECT_FALSE(home->btn_upload->enabled);
}

// The trash screen hides the recording view, puts the Empty button on the right and lists folders
// too, with no row menus or swipe actions. Tapping a row asks to restore it. Empty asks for
// confirmation, removes everything, disables itself and leaves the empty state.
TEST_F(HomeScreenTest, TrashScreenListsRestoresAndEmpties) {
    writeTextFile(trash("old.mp3"), "old");
    std::filesystem::create_directory(trash("Old folder"));
    show(Screen::trash);
    auto& table = *home->tblViewMp3Files;
    EXPECT_EQ(home->title(), "Deleted");
    EXPECT_TRUE(home->recordingView->hidden);
    EXPECT_EQ(home->navigationItem().leftBarButtonItem()->actionName(), "backButtonpressed");
    ASSERT_EQ(home->navigationItem().rightBarButtonItem(), home->deleteAllButton);
    EXPECT_EQ(home->deleteAllButton->title, "Empty");
    EXPECT_TRUE(home->deleteAllButton->enabled);
    ASSERT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(headerText(0), "Deleted Recording's");
    EXPECT_EQ(table.numberOfRowsInSection(0), 2) << "folders in the trash are listed too";
    EXPECT_FALSE(moreButtonOfRow(0));
    EXPECT_TRUE(table.trailingSwipeActionsForRowAtIndexPath({0, 0}).empty());

    // Trash rows are not sorted by name here, so the row holding old is found by its title.
    const auto rowOfOld = titleOfRow(0) == "old" ? 0 : 1;
    EXPECT_TRUE(driver.tapRow(0, rowOfOld));
    auto sheet = driver.alert();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->alertTitle, "Are you sure you want to move this file to Local Recording's?");
    ASSERT_TRUE(driver.tapAlertButton("Move File"));
    EXPECT_EQ(readTextFile(local("old.mp3")), "old");
    EXPECT_EQ(titlesOfSection(), (Names{"Old folder"}));

    home->deleteAllFile();
    auto confirm = driver.alert();
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->alertTitle, "Are you sure you want to permanently delete all files?");
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    EXPECT_TRUE(std::filesystem::is_empty(documents() + "/Deleted"));
    EXPECT_FALSE(home->deleteAllButton->enabled);
    EXPECT_EQ(emptyStateTexts(),
              (Names{"No Recordings Yet", "Tap the record button to create your first audio file."}));
}

// Restoring onto a name that already exists locally fails with an Error alert whose message starts
// with the restore prefix, and both files keep their contents.
TEST_F(HomeScreenTest, RestoreOntoATakenNameShowsTheError) {
    writeTextFile(trash("a.mp3"), "trashed");
    writeTextFile(local("a.mp3"), "kept");
    show(Screen::trash);
    EXPECT_TRUE(driver.tapRow(0, 0));
    ASSERT_TRUE(driver.tapAlertButton("Move File"));
    auto error = driver.alert();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->alertTitle, "Error");
    EXPECT_EQ(error->message.value_or("").rfind("Could not restore file: ", 0), 0u);
    EXPECT_EQ(readTextFile(trash("a.mp3")), "trashed");
    EXPECT_EQ(readTextFile(local("a.mp3")), "kept");
}

// The Empty button follows whether the Deleted folder holds any entry at all, even a hidden
// .DS_Store file that gets no row.
TEST_F(HomeScreenTest, EmptyItemFollowsWhatTheTrashFolderHolds) {
    show(Screen::trash);
    EXPECT_FALSE(home->deleteAllButton->enabled) << "nothing at all in the trash";
    writeTextFile(trash(".DS_Store"), "");
    show(Screen::trash);
    EXPECT_TRUE(home->deleteAllButton->enabled) << "any entry counts";
    EXPECT_EQ(home->tblViewMp3Files->numberOfRowsInSection(0), 0);
}

TEST_F(HomeScreenTest, ScreenShowsWhatTheModelReportsAtOnce) {
    writeTextFile(local("b.mp3"), "x");
    show();
    // No turn of the main queue in between: the screen renders the model's report as it comes.
    writeTextFile(local("a.mp3"), "x");
    home->reloadFiles();
    EXPECT_EQ(home->tblViewMp3Files->numberOfRowsInSection(0), 2);
    home->sortOptionSelected(SortCriteria::name);
    EXPECT_EQ(titlesOfSection(), (Names{"a", "b"}));
    // The screen's sort criterion is read back from the view model, not kept apart from it.
    EXPECT_EQ(home->selectedSortCriteria(), home->viewModel->lastSortCriteria);
    home->searchController->setActive(true);
    home->searchController->searchBar()->typeText("B");
    EXPECT_EQ(titlesOfSection(), (Names{"b"}));
    // Typed search text reaches the model lowercased, and ending the search clears it.
    EXPECT_EQ(home->viewModel->searchText, "b");
    home->searchController->setActive(false);
    EXPECT_EQ(home->viewModel->searchText, "");
    EXPECT_EQ(titlesOfSection(), (Names{"a", "b"}));
}

// Ärger sorts before arm, as it would if Ä compared like a. A lowercase search also matches the
// accented capital at the start of the name.
TEST_F(HomeScreenTest, SearchAndNameOrderCoverAllOfUnicode) {
    for (auto name : {"b.mp3", "\u00C4rger.mp3", "arm.mp3", "\u00DCn\u00EFc\u00F8d\u00E9.mp3"})
        writeTextFile(local(name), "x");
    show();
    home->sortOptionSelected(SortCriteria::name);
    EXPECT_EQ(titlesOfSection(), (Names{"\u00C4rger", "arm", "b", "\u00DCn\u00EFc\u00F8d\u00E9"}));
    search("\u00FCn\u00EF");
    EXPECT_EQ(titlesOfSection(), (Names{"\u00DCn\u00EFc\u00F8d\u00E9"}));
}

// The newline stays inside one title: it sorts after other, matches a search, and can be renamed
// through row 1's menu like any other name.
TEST_F(HomeScreenTest, NameWithANewlineIsOneRowLikeAnyOther) {
    writeTextFile(local("two\nlines.mp3"), "x");
    writeTextFile(local("other.mp3"), "x");
    show();
    home->sortOptionSelected(SortCriteria::name);
    EXPECT_EQ(titlesOfSection(), (Names{"other", "two\nlines"}));
    search("LINES");
    EXPECT_EQ(titlesOfSection(), (Names{"two\nlines"}));
    home->searchController->setActive(false);
    ASSERT_TRUE(driver.tap("home.cell.more.0.1"));
    ASSERT_TRUE(driver.chooseMenuItem("Rename"));
    driver.alert()->textFields().front()->text = "one line";
    ASSERT_TRUE(driver.tapAlertButton("Submit"));
    EXPECT_EQ(readTextFile(local("one line.mp3")), "x");
}

// Passes once the device's printer escapes control characters in shown texts.
TEST_F(HomeScreenTest, DevicePrintsANameWithANewlineOnOneLine) {
    writeTextFile(local("two\nlines.mp3"), "x");
    show();
    const std::string screen = driver.screenText();
    EXPECT_EQ(screen.find("\nlines"), std::string::npos) << screen;
}

} // namespace
