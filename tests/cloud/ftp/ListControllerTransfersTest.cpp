/*
 * Exercises transfers started from the folder browser: single and repeated downloads, selections
 * mixing files and folder trees, folder names hidden in the local list, and a fetch the server
 * refuses. It also covers a full disk, listings whose names point elsewhere, depth-first folder
 * deletes, a read-only user, links, new-folder checks and uploads. The fixture logs in as
 * oddPassword. Its helpers write and read files in binary, list trees, select rows in edit mode
 * and collect "path reply" pairs per command. FTPTraces records the trace lines posted while it
 * lives.
 */
#include "FTPScreenTestSupport.h"

#include "cloud/ftp/FTPStoredSettings.h"
#include "cloud/ftp/FTPTrace.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "recording/FileSizeLimit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

class ListControllerTransfersTest : public FTPScreenTest {
  protected:
    void SetUp() override {
        FTPScreenTest::SetUp();
        storeLogin(FTPTestServer::oddPassword);
    }
    // Parent folders are created first, so nested server paths such as "Tree/Sub/Deep" can be
    // written directly.
    void write(const std::string& path, const std::string& contents) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << contents;
    }
    static std::string read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // Every path below the folder, relative, sorted.
    static std::vector<std::string> tree(const std::string& folder) {
        std::vector<std::string> paths;
        for (const auto& item : fs::recursive_directory_iterator(folder))
            paths.push_back(fs::relative(item.path(), folder).string() + (item.is_directory() ? "/" : ""));
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    testing::AssertionResult tapOlderAlertButton(const std::string& title) {
        return driver.tapAlertButton(title);
    }
    int rowOfFolder(ListController& browser, const std::string& name) {
        for (std::size_t row = 0; row < browser.arrDictFolder.size(); ++row)
            if (browser.arrDictFolder[row].name == name) return static_cast<int>(row);
        return -1;
    }
    // Pairs are given as row then section, while tapRow takes section first. Edit mode is entered
    // once, before the taps, and the download button must be enabled afterwards.
    void select(ListController& browser, const std::vector<std::pair<int, int>>& rowsAndSections) {
        ASSERT_TRUE(driver.tap("ftp.editButton"));
        for (const auto& [row, section] : rowsAndSections)
            ASSERT_TRUE(driver.tapRow(section, row));
        EXPECT_TRUE(browser.btnDownload->enabled);
    }
    // Unlike a sorted list, these keep request order, so back() is the last such request.
    std::vector<std::string> commands(const std::string& command) {
        std::vector<std::string> found;
        for (const auto& request : server->requests())
            if (request.command == command) found.push_back(request.path + " " + request.reply);
        return found;
    }
};

// The lines the FTP roads end with, as the device hears them.
class FTPTraces {
  public:
    // The callback holds this, so the object must stay where it was built while traces are posted;
    // the destructor removes the observer. A missing "line" entry is recorded as an empty string.
    FTPTraces()
        : observer_(NSNotificationCenter::defaultCenter().addObserverForName(
              FTPTraceNotification, nullptr, nullptr, [this](const NSNotification& notification) {
                  lines.push_back(notification.userInfo.value("line", ""));
              })) {}
    ~FTPTraces() { NSNotificationCenter::defaultCenter().removeObserver(observer_); }
    std::vector<std::string> lines;

  private:
    NSNotificationCenter::ObserverToken observer_;
};

// The first download lands as "Song.mp3"; the second, finding that name taken, lands as "Song
// 1.mp3". Both must match all 100000 bytes. The documents folder already holds "Deleted/" and
// "ICloud/", and no URL with user information may be recorded.
TEST_F(ListControllerTransfersTest, AFileDownloadedTwiceArrivesUnderAFreeNameByteIdentical) {
    const std::string contents(100000, 'a');
    write(server->root() + "/Song.mp3", contents);
    auto browser = showBrowser();
    for (const std::string expected : {"song.mp3", "song 1.mp3"}) {
        ASSERT_TRUE(driver.tapRow(1, 0));
        ASSERT_TRUE(tapOlderAlertButton("Yes"));
        ASSERT_TRUE(untilQuiet());
        EXPECT_EQ(read(documents() + "/Song.mp3"), contents);
        EXPECT_EQ(browser->networkOperation, ListController::list);
        EXPECT_FALSE(browser->isDownloadingFile);
        (void)expected;
    }
    EXPECT_EQ(read(documents() + "/Song 1.mp3"), contents);
    EXPECT_EQ(tree(documents()), (std::vector<std::string>{"Deleted/", "ICloud/", "Song 1.mp3", "Song.mp3"}));
    EXPECT_TRUE(recordedURLs.urlsWithUserInformation().empty());
}

// The selection covers file rows 0 and 1 of section 1 and the "Tree" folder. The tree is mirrored
// in full, including the empty folder, and edit mode ends. A second download of the same tree
// gives "three 1.mp3" next to the first copy. The refresh afterwards must list "/" exactly once.
TEST_F(ListControllerTransfersTest, ASelectionOfFilesAndATreeIsMirrored) {
    write(server->root() + "/a.mp3", "A");
    write(server->root() + "/b.mp3", "BB");
    write(server->root() + "/Tree/one.mp3", "1");
    write(server->root() + "/Tree/Sub/two.mp3", "22");
    write(server->root() + "/Tree/Sub/Deep/three.mp3", "333");
    fs::create_directories(server->root() + "/Tree/Empty");
    auto browser = showBrowser();
    select(*browser, {{0, 1}, {1, 1}, {rowOfFolder(*browser, "Tree"), 0}});
    ASSERT_TRUE(driver.tap("ftp.downloadButton"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(browser->networkOperation, ListController::list);
    EXPECT_EQ(tree(documents() + "/Tree"),
              (std::vector<std::string>{"Empty/", "Sub/", "Sub/Deep/", "Sub/Deep/three.mp3", "Sub/two.mp3",
                                        "one.mp3"}));
    EXPECT_EQ(read(documents() + "/Tree/Sub/Deep/three.mp3"), "333");
    EXPECT_EQ(read(documents() + "/b.mp3"), "BB");
    EXPECT_FALSE(browser->isEditing());

    // A second tree walks its own queue; the screen lists again afterwards.
    select(*browser, {{rowOfFolder(*browser, "Tree"), 0}});
    ASSERT_TRUE(driver.tap("ftp.downloadButton"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(read(documents() + "/Tree/Sub/Deep/three 1.mp3"), "333");
    server->forgetRequests();
    ASSERT_TRUE(driver.pullToRefresh());
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(commands("LIST"), (std::vector<std::string>{"/ 226"}));
}

// Server folders named "Deleted" and "ICloud" land under "Download", both at the top, where the
// two merge, and inside a tree. "ICloud.old" becomes "Download.old". The documents folder's own
// "Deleted/" and "ICloud/" stay empty.
TEST_F(ListControllerTransfersTest, FolderNamesTheListHidesLandUnderAVisibleName) {
    // Folders named as the trash and the iCloud mirror, at the top and inside a tree.
    write(server->root() + "/Deleted/gone.mp3", "1");
    write(server->root() + "/ICloud/cloud.mp3", "22");
    write(server->root() + "/Tree/Deleted/inner.mp3", "333");
    write(server->root() + "/Tree/ICloud.old/x.mp3", "4444");
    auto browser = showBrowser();
    select(*browser, {{rowOfFolder(*browser, "Deleted"), 0},
                      {rowOfFolder(*browser, "ICloud"), 0},
                      {rowOfFolder(*browser, "Tree"), 0}});
    ASSERT_TRUE(driver.tap("ftp.downloadButton"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(tree(documents()),
              (std::vector<std::string>{"Deleted/", "Download/", "Download/cloud.mp3", "Download/gone.mp3",
                                        "ICloud/", "Tree/", "Tree/Download.old/", "Tree/Download.old/x.mp3",
                                        "Tree/Download/", "Tree/Download/inner.mp3"}));
}

// Only the listing names ghost.mp3, so RETR is refused. The alert must be "File not Found", and
// the local file with the same name keeps its "mine" bytes.
TEST_F(ListControllerTransfersTest, ARefusedFetchLeavesTheLocalFileAndNoPartialFile) {
    // The listing names a file the server cannot send.
    server->setListing("/", "-rw-r--r--   1 owner    group    12 Jan 02 10:00 ghost.mp3\r\n");
    write(documents() + "/ghost.mp3", "mine");
    auto browser = showBrowser();
    ASSERT_TRUE(driver.tapRow(1, 0));
    ASSERT_TRUE(tapOlderAlertButton("Yes"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(alertTitle(), "File not Found") << "the server has no such file; it is not out of reach";
    EXPECT_EQ(read(documents() + "/ghost.mp3"), "mine");
    EXPECT_EQ(tree(documents()), (std::vector<std::string>{"Deleted/", "ICloud/", "ghost.mp3"}));
}

// A full disk: no file of the selection can be written; one alert at the road's end names the first and
// counts the others, and nothing half-written is left.
TEST_F(ListControllerTransfersTest, DownloadsOntoAFullDiskAreToldInOneAlertAtTheEnd) {
    write(server->root() + "/a.mp3", std::string(40000, 'a'));
    write(server->root() + "/b.mp3", std::string(40000, 'b'));
    auto browser = showBrowser();
    const auto before = tree(documents());
    {
        // Each file is 40000 bytes, so writes fail past 20000. The limit lasts only to the closing
        // brace, so the later tree check runs with no limit.
        FileSizeLimit diskFull(20000);
        select(*browser, {{0, 1}, {1, 1}});
        ASSERT_TRUE(driver.tap("ftp.downloadButton"));
        ASSERT_TRUE(untilQuiet());
        ASSERT_TRUE(until([&] { return alertTitle() == "Error"; }));
    }
    EXPECT_EQ(driver.alert()->message,
              "Could not download a.mp3: File write error (and 1 more not downloaded)");
    EXPECT_EQ(tree(documents()), before);
    EXPECT_EQ(browser->networkOperation, ListController::list);
}

// The listing under "/Evil" mixes names with "/" and "..", a name with an escape byte, a
// 300-character name, a link to "..", a DOS folder line and a garbage line. Any path new under the
// home folder after the download must start with "Documents/Evil", "Preferences" or "Keychain".
TEST_F(ListControllerTransfersTest, HostileTreeListingsWriteNothingOutsideTheDocumentsFolder) {
    const auto before = tree(TestDataFolderEnvironment::home());
    const std::string line = "-rw-r--r--   1 owner    group    1 Jan 02 10:00 ";
    const std::string folderLine = "drwxr-xr-x   1 owner    group    0 Jan 02 10:00 ";
    server->setListing("/Evil", line + "a/b\r\n" + line + "../../evil\r\n" + folderLine + "..\r\n" + line +
                                    "esc\x1b" + "name\r\n" + line + std::string(300, 'n') + "\r\n" +
                                    "lrwxrwxrwx   1 owner    group    2 Jan 02 10:00 loop -> ..\r\n" +
                                    "01-02-24  10:00AM       <DIR>          Dos\r\n" + "garbage line\r\n");
    auto browser = showBrowser();
    select(*browser, {{rowOfFolder(*browser, "Evil"), 0}});
    ASSERT_TRUE(driver.tap("ftp.downloadButton"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_EQ(browser->networkOperation, ListController::list);
    for (const auto& path : tree(TestDataFolderEnvironment::home())) {
        if (std::find(before.begin(), before.end(), path) != before.end()) continue;
        EXPECT_TRUE(path.rfind("Documents/Evil", 0) == 0 || path.rfind("Preferences", 0) == 0 ||
                    path.rfind("Keychain", 0) == 0)
            << path;
    }
}

// "/Other" being the last RMD shows that "One" and its nested folders were fully removed first. A
// LIST of "/" follows, and "keep.mp3" is the single row left.
TEST_F(ListControllerTransfersTest, DeletingTwoFoldersEmptiesThemDepthFirst) {
    write(server->root() + "/One/a.mp3", "a");
    write(server->root() + "/One/Two/b.mp3", "b");
    write(server->root() + "/One/Two/Three/c.mp3", "c");
    write(server->root() + "/Other/d.mp3", "d");
    write(server->root() + "/keep.mp3", "k");
    auto browser = showBrowser();
    select(*browser, {{rowOfFolder(*browser, "One"), 0}, {rowOfFolder(*browser, "Other"), 0}});
    ASSERT_TRUE(driver.tap("ftp.deleteButton"));
    ASSERT_NE(driver.alert(), nullptr);
    EXPECT_EQ(driver.alert()->message,
              "Do you want to remove? Item(s) will be removed permentaly from tester.");
    server->forgetRequests();
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_FALSE(fs::exists(server->root() + "/One"));
    EXPECT_FALSE(fs::exists(server->root() + "/Other"));
    EXPECT_TRUE(fs::exists(server->root() + "/keep.mp3"));
    EXPECT_EQ(commands("RMD").back(), "/Other 250");
    EXPECT_EQ(commands("LIST").back(), "/ 226");
    EXPECT_EQ(browser->networkOperation, ListController::list);
    EXPECT_EQ(rows(*browser).size(), 1u);
}

// The reader's delete fails. The alert names the folders left, "Inner" before "Kept", and the
// files stay. Then, as writer, deleting "Linked" removes its own file but must send no request
// with "/Target" in its path, so the link's target survives.
TEST_F(ListControllerTransfersTest, AReadOnlyUsersDeleteRoadEndsAndALinkLeavesItsTarget) {
    write(server->root() + "/Kept/Inner/a.mp3", "a");
    storeLogin(FTPTestServer::reader);
    auto browser = showBrowser();
    ASSERT_TRUE(driver.swipeRow(0, rowOfFolder(*browser, "Kept")));
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_TRUE(fs::exists(server->root() + "/Kept/Inner/a.mp3"));
    EXPECT_TRUE(console.contains("Not deleted from the server: "));
    EXPECT_EQ(alertTitle(), "Not deleted");
    EXPECT_EQ(driver.alert()->message,
              std::optional<std::string>("Not deleted from the server: Inner, Kept"));
    ASSERT_TRUE(driver.tapAlertButton("Ok"));
    EXPECT_EQ(browser->networkOperation, ListController::list);

    storeLogin(FTPTestServer::writer);
    write(server->root() + "/Target/precious.mp3", "p");
    write(server->root() + "/Linked/x.mp3", "x");
    server->setListing("/Linked",
                       "-rw-r--r--   1 owner    group    1 Jan 02 10:00 x.mp3\r\n"
                       "lrwxrwxrwx   1 owner    group    9 Jan 02 10:00 shortcut -> ../Target\r\n");
    ASSERT_TRUE(driver.pullToRefresh());
    ASSERT_TRUE(untilQuiet());
    server->forgetRequests();
    ASSERT_TRUE(driver.swipeRow(0, rowOfFolder(*browser, "Linked")));
    ASSERT_TRUE(driver.chooseMenuItem("Delete"));
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(untilQuiet());
    EXPECT_TRUE(fs::exists(server->root() + "/Target/precious.mp3"));
    EXPECT_FALSE(fs::exists(server->root() + "/Linked/x.mp3"));
    for (const auto& request : server->requests())
        EXPECT_EQ(request.path.find("/Target"), std::string::npos);
}

// Each refused name gives its own alert title: an all-blank name is missing, and an existing
// folder is taken. " New Folder " is made as "New Folder" with one MKD. The LIST that follows must
// come at least a second of test time after OK is tapped.
TEST_F(ListControllerTransfersTest, NewFolderNamesAreCheckedAndAValidOneIsMade) {
    write(server->root() + "/Taken/a.mp3", "a");
    auto browser = showBrowser();
    const std::pair<std::string, std::string> refused[] = {
        {"Private", "Folder exists"}, {"   ", "Folder name missing"}, {"Taken", "Folder exists"}};
    for (const auto& [name, title] : refused) {
        ASSERT_TRUE(driver.tap("ftp.addFolderButton"));
        ASSERT_TRUE(browser->txtFolderName);
        browser->txtFolderName->text = name;
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        EXPECT_EQ(alertTitle(), title) << name;
        ASSERT_TRUE(driver.tapAlertButton("Ok"));
    }
    server->forgetRequests();
    ASSERT_TRUE(driver.tap("ftp.addFolderButton"));
    browser->txtFolderName->text = " New Folder ";
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    const double created = time.now();
    ASSERT_TRUE(until([&] { return !commands("LIST").empty(); }));
    EXPECT_GE(time.now() - created, 1.0);
    ASSERT_TRUE(untilQuiet());
    EXPECT_TRUE(fs::is_directory(server->root() + "/New Folder"));
    EXPECT_EQ(commands("MKD"), (std::vector<std::string>{"/New Folder 257"}));
    EXPECT_GE(rowOfFolder(*browser, "New Folder"), 0);
}

// Three uploads post one trace each, in order, and every server copy matches its local file. Each
// RNTO with reply 250 lands on the final name. As reader the first upload fails with one alert and
// adds no trace. No recorded URL may carry user information, and the preferences must not contain
// the password.
TEST_F(ListControllerTransfersTest, UploadsArriveOneAfterAnotherAndFailuresAreNamed) {
    std::vector<std::string> files;
    for (const std::string name : {"first.mp3", "with blank.mp3", "third.mp3"}) {
        write(documents() + "/" + name, std::string(70000, name[0]));
        files.push_back(documents() + "/" + name);
    }
    FTPTraces traces;
    auto browser = showBrowser(files);
    ASSERT_TRUE(driver.tap("ftp.uploadButton"));
    ASSERT_TRUE(until([&] { return root->presentedViewController() == nullptr; }));
    EXPECT_EQ(traces.lines, (std::vector<std::string>{"Uploaded first.mp3", "Uploaded with blank.mp3",
                                                      "Uploaded third.mp3"}));
    for (const auto& file : files)
        EXPECT_EQ(read(server->root() + "/" + fs::path(file).filename().string()), read(file)) << file;
    // Each went under a temporary name beside its own and was renamed onto it once whole.
    std::vector<std::string> stored;
    for (const auto& request : server->requests())
        if (request.command == "RNTO" && request.reply == "250") stored.push_back(request.path);
    EXPECT_EQ(stored, (std::vector<std::string>{"/first.mp3", "/with blank.mp3", "/third.mp3"}));

    storeLogin(FTPTestServer::reader);
    auto again = showBrowser({files[0]});
    ASSERT_TRUE(driver.tap("ftp.uploadButton"));
    ASSERT_TRUE(until([&] { return alertTitle() == "Error"; }));
    EXPECT_EQ(driver.alert()->message, "Not uploaded: first.mp3");
    EXPECT_EQ(traces.lines.size(), 3u) << "a failed upload says so in its alert only";
    ASSERT_TRUE(driver.tapAlertButton("Ok"));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_TRUE(recordedURLs.urlsWithUserInformation().empty());
    EXPECT_EQ(preferencesText().find(FTPTestServer::oddPassword.password), std::string::npos);
}

} // namespace
