/*
 * Tests of the home screen's file operations: rename, edit-mode selection, delete to the trash,
 * mail, import and export through the document picker, and "Open In". Each test writes files into
 * the documents folder and drives the screen through `driver` (taps on identifiers, menu items and
 * alert buttons) or by direct calls on `home`. It then checks the folder, the trash, the saved
 * settings, the console and the mail outbox. The fixture's helpers sort rows by name so that row
 * indexes follow file names, and they select rows, answer alerts and list the outbox.
 */
#include "library/HomeScreenTestSupport.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/MFMailComposeViewController.h"
#include "platform/system/UIDocumentPickerViewController.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UINavigationController.h"
#include "recording/FileSizeLimit.h"
#include "shared/DocumentsLayout.h"
#include "shared/SettingsKeys.h"
#include "support/TemporaryFolder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

class HomeFileOperationsTest : public HomeScreenTest {
  protected:
    // The choosers installed below capture a test's locals by reference, so the chooser is cleared
    // before those locals are gone and before the base fixture tears down.
    void TearDown() override {
        UIDocumentPickerViewController::setChooser({});
        HomeScreenTest::TearDown();
    }

    // Sorting by name makes row N the Nth file in name order, which the row indexes in the tests
    // rely on; settling lets the re-sorted rows be drawn before anything is tapped.
    void showSortedByName() {
        show();
        home->sortOptionSelected(SortCriteria::name);
        driver.settle();
    }
    // Edit mode with the rows of section 0 selected.
    void selectRows(const std::vector<int>& rows) {
        // With no recordings the edit button raises an alert instead of entering edit mode, so the
        // files must be listed before this is called. A failed ASSERT here leaves only this
        // helper, not the calling test.
        ASSERT_TRUE(driver.tap("home.editButton"));
        for (int row : rows)
            ASSERT_TRUE(driver.tapRow(0, row));
    }
    // The alert on screen, as title and message, then answered with its first button.
    std::pair<std::string, std::string> takeAlert() {
        auto alert = driver.alert();
        // "(none)" in both halves makes a missing alert show up plainly when the pair is compared
        // with an expected title and message.
        if (!alert) return {"(none)", "(none)"};
        std::pair<std::string, std::string> texts{alert->alertTitle.value_or(""),
                                                  alert->message.value_or("")};
        // The alert is answered with its first action, whatever that action is called, so the test
        // can go on to whatever the answer leads to.
        EXPECT_TRUE(driver.tapAlertButton(alert->actions().front()->title));
        return texts;
    }
    // Gives a file of exactly `size` zero bytes by extending an empty file, without writing its
    // content.
    void writeSizedFile(const std::string& path, std::uintmax_t size) {
        writeTextFile(path, "");
        std::filesystem::resize_file(path, size);
    }
    std::vector<std::string> outbox() const {
        std::vector<std::string> mails;
        // The outbox folder exists only once a mail has been saved, so a missing folder means no
        // mail and gives an empty list.
        if (!std::filesystem::exists(MFMailComposeViewController::outboxPath())) return mails;
        for (const auto& entry :
             std::filesystem::directory_iterator(MFMailComposeViewController::outboxPath()))
            mails.push_back(entry.path());
        return mails;
    }
};

TEST_F(HomeFileOperationsTest, RenameChecksTheNameAndKeepsTheExtensionInLowerCase) {
    struct Case {
        std::string typed;
        std::string expectedFile; // "" when refused
        std::string expectedMessage;
    };
    const std::vector<Case> cases = {
        {"  new name \n", "new name.mp3", ""},
        {"", "", NSLocalizedString("EnterDocument")},
        {" \t ", "", NSLocalizedString("EnterDocument")},
        {"a/b", "", NSLocalizedString("Please enter a valid name")},
        {"..", "", NSLocalizedString("Please enter a valid name")},
        {".hidden", "", NSLocalizedString("Please enter a valid name")},
        {"ICloud", "", NSLocalizedString("Please enter a valid name")},
        {"Deleted", "", NSLocalizedString("Please enter a valid name")},
        {"bell\a", "", NSLocalizedString("Please enter a valid name")},
        {"taken", "", NSLocalizedString("Eneter Diff Name")},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.typed);
        // An accepted case renamed a.MP3, so the folder is rebuilt for every case rather than
        // shared.
        std::filesystem::remove_all(documents());
        std::filesystem::create_directories(documents() + "/Deleted");
        std::filesystem::create_directories(documents() + "/ICloud");
        writeTextFile(local("a.MP3"), "a");
        writeTextFile(local("taken.mp3"), "t");
        showSortedByName();
        // With name sorting, row 0 is "a" (before "taken"), so every case renames a.MP3.
        home->renameFile(testCase.typed, *home->rowFileAtIndexPath({0, 0}));
        driver.settle();
        if (testCase.expectedFile.empty()) {
            EXPECT_EQ(takeAlert().second, testCase.expectedMessage);
            // On refusal the file keeps both its old name and its content.
            EXPECT_EQ(readTextFile(local("a.MP3")), "a");
        } else {
            EXPECT_FALSE(driver.alert());
            EXPECT_EQ(readTextFile(local(testCase.expectedFile)), "a");
            EXPECT_FALSE(std::filesystem::exists(local("a.MP3")));
        }
    }
}

TEST_F(HomeFileOperationsTest, RenameDuringASearchRenamesTheRowShown) {
    writeTextFile(local("apple.mp3"), "apple");
    writeTextFile(local("banana.mp3"), "banana");
    showSortedByName();
    // The search leaves only "banana" on screen, so row 0 is banana here although row 0 of the
    // full list is apple; the rename must follow the filtered row.
    search("ban");
    ASSERT_EQ(titlesOfSection(), (Names{"banana"}));
    home->renameFile("cherry", *home->rowFileAtIndexPath({0, 0}));
    driver.settle();
    EXPECT_EQ(readTextFile(local("cherry.mp3")), "banana");
    EXPECT_EQ(readTextFile(local("apple.mp3")), "apple");
}

TEST_F(HomeFileOperationsTest, EditModeNeedsRecordingsAndItsButtonsWaitForASelection) {
    show();
    ASSERT_TRUE(driver.tap("home.editButton"));
    EXPECT_EQ(takeAlert(),
              (std::pair<std::string, std::string>{"No Recordings", "There are no recordings to edit."}));
    EXPECT_FALSE(home->tblViewMp3Files->isEditing());

    writeTextFile(local("a.mp3"), "a");
    // The file was written after the screen was shown, so the list is read again before edit mode
    // is tried a second time.
    home->reloadFiles();
    ASSERT_TRUE(driver.tap("home.editButton"));
    EXPECT_TRUE(home->tblViewMp3Files->isEditing());
    EXPECT_FALSE(home->btn_delete->enabled);
    // In edit mode the operation bar sits at x = 0; after Done it moves back to a negative x, and
    // the selection in arrTemp is emptied.
    EXPECT_EQ(home->fileOperationView->frame().origin.x, 0);
    ASSERT_TRUE(driver.tapRow(0, 0));
    EXPECT_TRUE(home->btn_delete->enabled);
    ASSERT_TRUE(driver.tap("home.doneButton"));
    EXPECT_FALSE(home->tblViewMp3Files->isEditing());
    EXPECT_TRUE(home->arrTemp.empty());
    EXPECT_LT(home->fileOperationView->frame().origin.x, 0);
}

// Rows 0 and 2 in name order are a and c, leaving b. The count starts at 1 and two files are
// deleted: subtracting would give -1, and the expected 0 shows it never goes below zero.
TEST_F(HomeFileOperationsTest, SelectionDeleteMovesEveryFileLeavesEditModeAndKeepsTheCountAtZero) {
    writeTextFile(local("a.mp3"), "a");
    writeTextFile(local("b.mp3"), "b");
    writeTextFile(local("c.mp3"), "c");
    NSUserDefaults::standardUserDefaults().setInteger(1, SettingsKey::recordingCount);
    showSortedByName();
    selectRows({0, 2});
    ASSERT_TRUE(driver.tap("home.deleteButton"));
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_EQ(readTextFile(trash("a.mp3")), "a");
    EXPECT_EQ(readTextFile(trash("c.mp3")), "c");
    EXPECT_EQ(titlesOfSection(), (Names{"b"}));
    EXPECT_FALSE(home->tblViewMp3Files->isEditing());
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey(SettingsKey::recordingCount), 0);
}

TEST_F(HomeFileOperationsTest, DeletedRecordingsAreListedOnTheDelegateUntilRestored) {
    writeTextFile(local("a.mp3"), "a");
    writeTextFile(local("b.mp3"), "b");
    showSortedByName();
    // Row 1 (b) is selected before row 0 (a), so the delegate's list must keep that selection
    // order rather than the row order.
    selectRows({1, 0});
    // Copied before the delete, because the delete is expected to change the screen's own
    // selection.
    const auto selected = home->arrTempDeleted;
    ASSERT_TRUE(driver.tap("home.deleteButton"));
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_EQ(delegate->arrDeletedItem, selected) << "the selection's own Files, in selection order";

    show(Screen::trash);
    // The trash screen is not sorted here, so a's row is found by its title.
    const int rowOfA = titleOfRow(0) == "a" ? 0 : 1;
    ASSERT_TRUE(driver.tapRow(0, rowOfA));
    ASSERT_TRUE(driver.tapAlertButton("Move File"));
    EXPECT_EQ(readTextFile(local("a.mp3")), "a");
    ASSERT_EQ(delegate->arrDeletedItem.size(), 1u);
    EXPECT_EQ(delegate->arrDeletedItem.front()->nameWithExtension(), "b.mp3");
}

// The trash already holds a.mp3 with "old"; deleting the local a.mp3 must store it under the first
// free name, "a 1.mp3", rather than overwrite it.
TEST_F(HomeFileOperationsTest, TrashNameCollisionKeepsBothFilesAndRestoreUsesTheFreeName) {
    writeTextFile(trash("a.mp3"), "old");
    writeTextFile(local("a.mp3"), "new");
    showSortedByName();
    selectRows({0});
    ASSERT_TRUE(driver.tap("home.deleteButton"));
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_EQ(readTextFile(trash("a.mp3")), "old");
    EXPECT_EQ(readTextFile(trash("a 1.mp3")), "new");

    home->deletedViewModel->loadDeletedFiles();
    const auto& deleted = home->deletedViewModel->deletedFiles;
    const auto found = std::find_if(deleted.begin(), deleted.end(),
                                    [](const auto& file) { return file->nameWithExtension() == "a 1.mp3"; });
    ASSERT_NE(found, deleted.end());
    // The restored file is found by name, not by position, because the order of deletedFiles is
    // not fixed; restoring keeps the name it had in the trash.
    home->deletedViewModel->restoreFile(static_cast<std::size_t>(found - deleted.begin()));
    EXPECT_EQ(readTextFile(local("a 1.mp3")), "new");
}

TEST_F(HomeFileOperationsTest, RowDeleteWhoseMoveFailsShowsTheErrorAndChangesNothingElse) {
    writeTextFile(local("a.mp3"), "a");
    NSUserDefaults::standardUserDefaults().setInteger(3, SettingsKey::recordingCount);
    showSortedByName();
    ASSERT_TRUE(driver.tap("home.cell.more.0.0"));
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    // The file is removed between the menu choice and the confirmation, so the row still exists
    // but the move to the trash fails.
    std::filesystem::remove(local("a.mp3")); // gone behind the list's back: the move fails
    ASSERT_TRUE(driver.tapAlertButton(NSLocalizedString("Delete")));
    EXPECT_EQ(takeAlert().first, "Error");
    // The count stays at 3 because a failed move must not count as a deletion.
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey(SettingsKey::recordingCount), 3);
    EXPECT_TRUE(console.contains("Move failed: "));
    EXPECT_FALSE(console.contains("Error deleting document")) << "no iCloud delete after a failed move";
}

// First, with nothing selected, mailing asks for a selection. Then three files of 10 × 1,048,576 =
// 10,485,760 bytes each make 31,457,280 bytes in total, which is over the 25 MB limit, so nothing
// is composed or saved.
TEST_F(HomeFileOperationsTest, MailNeedsASelectionAndRefusesMoreThan25Megabytes) {
    show();
    home->mailSelectedFiles();
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>{NSLocalizedString("Email"),
                                                                NSLocalizedString("Select a file to mail")}));
    for (const auto* name : {"a.mp3", "b.mp3", "c.mp3"})
        writeSizedFile(local(name), 10 * 1048576);
    home->reloadFiles();
    home->sortOptionSelected(SortCriteria::name);
    selectRows({0, 1, 2});
    ASSERT_TRUE(driver.tap("home.emailButton"));
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>{"Attachment Error",
                                                                "File size exceeds 25MB cannot supported"}));
    EXPECT_TRUE(outbox().empty());
}

// Python's mail parser, an independent reader of the message, writes each attachment into the folder.
std::vector<std::string> decodeAttachments(const std::string& eml, const std::string& folder) {
    // The embedded script walks every MIME part and, for each part with a file name, writes the
    // decoded payload under that name and prints "name|content-type". The two paths are passed as
    // single-quoted shell arguments.
    const std::string command =
        "/usr/bin/python3 -c \"import email,sys,os\n"
        "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
        "for p in m.walk():\n"
        "  n=p.get_filename()\n"
        "  if n:\n"
        "    open(os.path.join(sys.argv[2],n),'wb').write(p.get_payload(decode=True))\n"
        "    print(n+'|'+p.get_content_type())\n\" '" +
        eml + "' '" + folder + "'";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // If the process cannot be started, an empty list comes back, which then fails the comparison
    // in the test.
    if (!pipe) return lines;
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string line = buffer;
        // fgets keeps the newline, so it is stripped to compare plain "name|type" strings.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

TEST_F(HomeFileOperationsTest, SentMailIsAnEmlWhoseAttachmentsDecodeToTheRecordings) {
    // Byte i is i × 7 mod 256. Because 7 and 256 share no factor, every 256 bytes hold each value
    // from 0 to 255 once (for example, index 37 gives 259 mod 256 = 3), so NUL and high bytes must
    // survive the encoding.
    std::string first(70000, '\0');
    for (std::size_t index = 0; index < first.size(); ++index)
        first[index] = static_cast<char>(index * 7 % 256);
    writeTextFile(local("one.mp3"), first);
    // CRLF and a line starting with "--" look like MIME structure; the upper-case extension must
    // also be kept as it is.
    writeTextFile(local("two.M4A"), "second recording\r\n--boundary?\n");
    showSortedByName();
    selectRows({0, 1});
    ASSERT_TRUE(driver.tap("home.emailButton"));
    ASSERT_TRUE(home->picker);
    // The selection is already emptied once the composer is shown, before anything is sent.
    EXPECT_TRUE(home->arrTemp.empty());
    ASSERT_TRUE(driver.tap("mail.sendButton"));
    EXPECT_EQ(takeAlert().second, "Your Mail has been sent successfully");
    EXPECT_FALSE(home->tblViewMp3Files->isEditing());

    const auto mails = outbox();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(console.contains("Mail saved to " + mails.front()));
    TemporaryFolder decoded;
    EXPECT_EQ(decodeAttachments(mails.front(), decoded.path()),
              (Names{"one.mp3|application/mp3", "two.M4A|application/m4a"}));
    EXPECT_EQ(readTextFile(decoded.path() + "/one.mp3"), first);
    EXPECT_EQ(readTextFile(decoded.path() + "/two.M4A"), "second recording\r\n--boundary?\n");
    // The saved mail is removed so that later tests see an empty outbox.
    std::filesystem::remove_all(MFMailComposeViewController::outboxPath());
}

TEST_F(HomeFileOperationsTest, CancelledMailLeavesEditModeWithoutAnAlert) {
    writeTextFile(local("a.mp3"), "a");
    show();
    selectRows({0});
    ASSERT_TRUE(driver.tap("home.emailButton"));
    ASSERT_TRUE(driver.tap("mail.cancelButton"));
    EXPECT_FALSE(driver.alert());
    EXPECT_FALSE(home->tblViewMp3Files->isEditing());
    EXPECT_TRUE(outbox().empty());
}

// The chooser answers with two files, but only the first is imported. Its name clashes with an
// existing recording, so it is saved as "take 1.mp3" and the existing "mine" is kept.
TEST_F(HomeFileOperationsTest, ImportTakesTheFirstPickedFileAndNeverReplacesARecording) {
    TemporaryFolder outside;
    writeTextFile(outside.path() + "/take.mp3", "imported");
    writeTextFile(outside.path() + "/other.mp3", "other");
    writeTextFile(local("take.mp3"), "mine");
    UIDocumentPickerViewController::setChooser(
        [&](const std::string&, UIDocumentPickerViewController::Answer answer) {
            answer({outside.path() + "/take.mp3", outside.path() + "/other.mp3"});
        });
    show();
    home->downloadToCloud();
    driver.settle();
    EXPECT_EQ(readTextFile(local("take.mp3")), "mine");
    EXPECT_EQ(readTextFile(local("take 1.mp3")), "imported");
    EXPECT_FALSE(std::filesystem::exists(local("other.mp3")));
    EXPECT_EQ(titlesOfSection().size(), 2u);
}

// A full disk: the import is told in an alert naming the file, and nothing half-written is listed.
TEST_F(HomeFileOperationsTest, AnImportThatCannotBeSavedIsShownInAnAlert) {
    TemporaryFolder outside;
    writeTextFile(outside.path() + "/long.mp3", std::string(40000, 'x'));
    UIDocumentPickerViewController::setChooser(
        [&](const std::string&, UIDocumentPickerViewController::Answer answer) {
            answer({outside.path() + "/long.mp3"});
        });
    show();
    {
        // The limit lasts only for this block: the import of the 40,000-byte file runs under a
        // limit of 20,000, and the checks after it do not.
        FileSizeLimit diskFull(20000);
        home->downloadToCloud();
        driver.settle();
    }
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>{
                               "Error", "Could not import long.mp3: Cannot save long.mp3: File too large"}));
    // Nothing half-written is listed: the section stays empty after the failed save.
    EXPECT_TRUE(titlesOfSection().empty());
}

TEST_F(HomeFileOperationsTest, ImportIntoTheICloudFolderListsTheMirrorAgain) {
    // iCloud sync must be on, and currentPath must point at the iCloud folder, for the import to
    // land in documents/ICloud.
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::iCloudSync);
    TemporaryFolder outside;
    writeTextFile(outside.path() + "/cloud.m4a", "c");
    UIDocumentPickerViewController::setChooser(
        [&](const std::string&, UIDocumentPickerViewController::Answer answer) {
            answer({outside.path() + "/cloud.m4a"});
        });
    show();
    home->currentPath = iCloudFolderPath();
    home->downloadToCloud();
    driver.settle();
    EXPECT_EQ(readTextFile(documents() + "/ICloud/cloud.m4a"), "c");
    // Section 1 is filled in asynchronously after the folder changes, so the test waits up to 5 s
    // for it.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return titlesOfSection(1) == Names{"cloud"}; }, 5));
}

TEST_F(HomeFileOperationsTest, ExportShowsOnePickerPerRecordingInListOrder) {
    TemporaryFolder outside;
    writeTextFile(local("a.mp3"), "a");
    writeTextFile(local("b.mp3"), "b");
    std::vector<std::string> questions;
    UIDocumentPickerViewController::setChooser(
        [&](const std::string& question, UIDocumentPickerViewController::Answer answer) {
            questions.push_back(question);
            answer({outside.path()});
        });
    showSortedByName();
    home->exportToFiles();
    driver.settle();
    // With no selection, the picker is never asked anything.
    EXPECT_TRUE(questions.empty()) << "no picker without a selection";

    // b is selected before a, so b.mp3 is asked about first; each answer names the outside folder,
    // so both files are copied there.
    selectRows({1, 0});
    home->exportToFiles();
    driver.settle();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_NE(questions[0].find("b.mp3"), std::string::npos);
    EXPECT_NE(questions[1].find("a.mp3"), std::string::npos);
    EXPECT_EQ(readTextFile(outside.path() + "/a.mp3"), "a");
    EXPECT_EQ(readTextFile(outside.path() + "/b.mp3"), "b");
    // After the last answer, no picker is left presented over the screen.
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(HomeFileOperationsTest, OpenInShowsTheFileAndOpensItThroughTheOpener) {
    writeTextFile(local("take one.mp3"), "t");
    std::vector<std::string> opened;
    // The opener's output is captured instead of opening anything; it is reset before the check so
    // the lambda, which holds a reference to `opened`, is not kept.
    ApplicationOpener::setPrinter([&opened](const std::string& line) { opened.push_back(line); });
    show();
    ASSERT_TRUE(driver.tap("home.cell.more.0.0"));
    ASSERT_TRUE(driver.chooseMenuItem("Open In"));
    driver.settle();
    auto menu = driver.alert();
    ASSERT_TRUE(menu);
    // The menu shows the full path, space included, and "Open" hands that same path to the opener.
    EXPECT_EQ(menu->message, local("take one.mp3"));
    ASSERT_TRUE(driver.tapAlertButton("Open"));
    ApplicationOpener::setPrinter({});
    EXPECT_EQ(opened, (Names{"open " + local("take one.mp3")}));
}

} // namespace
