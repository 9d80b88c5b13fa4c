/*
 * Exercises the WebDAV folder browser end to end: listing, opening folders, downloading,
 * uploading, adding folders and logging out. WebDavListControllerTest runs a RcloneWebDAVServer
 * with a login and a small known tree. WebDavRefusingServerTest uses the scripted recording server
 * to answer with refusals, short bodies and odd statuses. Both reach their server through the base
 * fixture's localhost redirect and a stored account, then drive the screen by tapping rows and
 * alert buttons and waiting with until. Section 0 of the table holds folders and section 1 holds
 * files, and openFolder, fileRow and download rely on that.
 */
#include "WebDavScreenTest.h"

#include "cloud/webdav/WebDavAccount.h"
#include "platform/foundation/NSUserDefaults.h"
#include "recording/FileSizeLimit.h"
#include "support/TemporaryFolder.h"
#include "support/WebDAVRecordingServer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

void writeFile(const std::string& path, const std::string& text) {
    // Binary mode writes the bytes exactly as given, so comparisons after a round trip through the
    // server match byte for byte.
    std::ofstream(path, std::ios::binary) << text;
}

std::string pattern(std::size_t count, char seed) {
    // Content that changes with each index, so a truncated, shifted or mixed-up file fails the
    // comparison: byte i is seed + 7*i wrapped into a char, e.g. seed 'a' gives 'a', 'h', 'o' for
    // the first three.
    std::string text(count, '\0');
    for (std::size_t index = 0; index < count; ++index)
        text[index] = static_cast<char>(seed + index * 7);
    return text;
}

int portOf(const WebDAVRecordingServer& server) {
    const std::string base = server.baseURL();
    // The digits after the last colon of the base URL are the port.
    return std::stoi(base.substr(base.rfind(':') + 1));
}

// Names in a local folder (hidden ones too).
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    // Not recursive, and names only, so the result can be compared with a set literal.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

class WebDavListControllerTest : public WebDavScreenTest {
  protected:
    // Builds a fresh server tree for each test: a folder holding a 1048576-byte file, a 1536-byte
    // file, an empty file, a hidden file and a name with characters that must be percent-encoded
    // in a URL. The stored account carries the same login as the server, so listing succeeds.
    void startRclone() {
        RcloneWebDAVServerOptions options;
        options.login = RcloneWebDAVLogin{"anna", "secret"};
        server = std::make_unique<RcloneWebDAVServer>(options);
        std::filesystem::create_directories(server->root() + "/sub");
        writeFile(server->root() + "/a.mp3", pattern(1536, 'a'));
        writeFile(server->root() + "/Empty.mp3", "");
        writeFile(server->root() + "/.hidden", "secret");
        writeFile(server->root() + "/100% #1?.mp3", pattern(4000, 'b'));
        writeFile(server->root() + "/sub/deep.mp3", pattern(1048576, 'c'));
        reachOnLocalhost(server->port());
        storeAccount("http://localhost/", "anna", "secret");
    }
    std::shared_ptr<WebDavListController> openFolder(const std::string& name) {
        // Taps the folder row with this title, then waits until the pushed browser has that title
        // and a non-empty file section; returns null and records a failure if no folder has the
        // name.
        const auto titles = rowTitles(0);
        for (std::size_t row = 0; row < titles.size(); ++row) {
            if (titles[row] != name) continue;
            EXPECT_TRUE(driver.tapRow(0, static_cast<int>(row)));
            EXPECT_TRUE(until(
                [&] { return topBrowser() && topBrowser()->title() == name && !rowTitles(1).empty(); }));
            return topBrowser();
        }
        ADD_FAILURE() << "no folder " << name;
        return nullptr;
    }
    // Returns -1 after recording a failure when the name is missing, so the tap that uses it fails
    // as well.
    int fileRow(const std::string& name) {
        const auto titles = rowTitles(1);
        for (std::size_t row = 0; row < titles.size(); ++row)
            if (titles[row] == name) return static_cast<int>(row);
        ADD_FAILURE() << "no file " << name;
        return -1;
    }
    // Checks that the confirmation names the file before answering Yes.
    void download(const std::string& name) {
        ASSERT_TRUE(driver.tapRow(1, fileRow(name)));
        ASSERT_EQ(alertViewTitle(), "Web Dav");
        EXPECT_EQ(alertViewMessage(), "Download " + name);
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
    }

    std::unique_ptr<RcloneWebDAVServer> server;
};

TEST_F(WebDavListControllerTest, ListsFoldersAndFilesWithTheirTexts) {
    startRclone();
    writeFile(server->root() + "/sub/big.mp3", "");
    // Resized to 1073741824 bytes without writing them; the test expects "1.000 GB" for it, "1.00
    // MB" for 1048576 and "1.5 KB" for 1536 (1536 / 1024), so the digits after the point vary with
    // the unit.
    std::filesystem::resize_file(server->root() + "/sub/big.mp3", 1073741824);
    auto browser = showBrowser();
    EXPECT_EQ(browser->title(), "WebDav Server");
    EXPECT_EQ(browser->currentPath, "/");
    EXPECT_EQ(rowTitles(0), std::vector<std::string>{"sub"});
    const auto files = rowTitles(1);
    // The hidden file is expected to be missing from the files, and sub is the only folder.
    EXPECT_EQ(std::set<std::string>(files.begin(), files.end()),
              (std::set<std::string>{"a.mp3", "Empty.mp3", "100% #1?.mp3"}));
    EXPECT_TRUE(rowSubtitle(1, fileRow("a.mp3")).ends_with("   1.5 KB"));
    EXPECT_TRUE(rowSubtitle(1, fileRow("Empty.mp3")).ends_with("   Empty"));
    // With nothing given to upload, the upload button stays disabled.
    EXPECT_FALSE(browser->uploadButton->enabled);

    auto sub = openFolder("sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->title(), "sub");
    EXPECT_TRUE(rowSubtitle(1, fileRow("deep.mp3")).ends_with("   1.00 MB"));
    EXPECT_TRUE(rowSubtitle(1, fileRow("big.mp3")).ends_with("   1.000 GB"));
    // Going back must bring the same root browser to the top, not a new one.
    EXPECT_TRUE(driver.back());
    EXPECT_EQ(topBrowser(), browser);
}

TEST_F(WebDavListControllerTest, UploadsTwoRecordingsIntoASubFolderThenCloses) {
    startRclone();
    const std::string first = documents() + "/one.mp3";
    const std::string second = documents() + "/two words.mp3";
    // Upload starts from sub, so both files are expected there, and the screen is expected to
    // close once both are sent.
    writeFile(first, pattern(70000, 'x'));
    writeFile(second, pattern(3000, 'y'));
    auto browser = showBrowser({first, second});
    EXPECT_TRUE(browser->uploadButton->enabled);
    auto sub = openFolder("sub");
    ASSERT_TRUE(sub);
    ASSERT_TRUE(driver.tap("webdav.uploadButton"));
    ASSERT_TRUE(until([&] { return closed(); }));
    EXPECT_EQ(readTextFile(server->root() + "/sub/one.mp3"), readTextFile(first));
    EXPECT_EQ(readTextFile(server->root() + "/sub/two words.mp3"), readTextFile(second));
}

TEST_F(WebDavListControllerTest, DownloadsAnEscapedNameAndKeepsBothFilesWhenTheNameIsTaken) {
    startRclone();
    auto browser = showBrowser();
    // The name holds %, # and ?, which must be encoded in the request and kept as they are on
    // disk.
    download("100% #1?.mp3");
    ASSERT_TRUE(until([&] { return std::filesystem::exists(documents() + "/100% #1?.mp3"); }));
    download("100% #1?.mp3");
    ASSERT_TRUE(until([&] { return std::filesystem::exists(documents() + "/100% #1? 1.mp3"); }));
    EXPECT_EQ(readTextFile(documents() + "/100% #1?.mp3"), pattern(4000, 'b'));
    EXPECT_EQ(readTextFile(documents() + "/100% #1? 1.mp3"), pattern(4000, 'b'));
    // Exactly the two downloads and the two folders already there, so no partial or temporary file
    // is left behind.
    EXPECT_EQ(namesIn(documents()),
              (std::set<std::string>{"100% #1?.mp3", "100% #1? 1.mp3", "ICloud", "Deleted"}));
}

// A full disk: the file cannot be written, nothing is left and the alert says why.
TEST_F(WebDavListControllerTest, ADownloadOntoAFullDiskIsToldInAnAlert) {
    startRclone();
    auto browser = showBrowser();
    const auto before = namesIn(documents());
    {
        // The 1000-byte limit holds only inside this block, so the 1536-byte a.mp3 cannot be
        // written whole; the limit ends before the checks below.
        FileSizeLimit diskFull(1000);
        download("a.mp3");
        ASSERT_TRUE(until([&] { return driver.alert() && driver.alert()->alertTitle == "Error"; }));
    }
    EXPECT_TRUE(driver.alert()->message.value_or("").starts_with("Could not download a.mp3: "))
        << driver.alert()->message.value_or("");
    // The same names as before, so the partial file has been removed.
    EXPECT_EQ(namesIn(documents()), before);
}

TEST_F(WebDavListControllerTest, TheDownloadPromptKeepsItsFileWhenTheListChanges) {
    startRclone();
    auto browser = showBrowser();
    ASSERT_TRUE(driver.tapRow(1, fileRow("a.mp3")));
    // A listing arrives while the prompt is up, with a new file in the row asked about.
    writeFile(server->root() + "/0.mp3", "zero");
    writeFile(server->root() + "/00.mp3", "zero zero");
    // Reloaded by hand while the prompt is still up.
    browser->sendLoadRequest();
    // Five files: the three listed before plus the two just written.
    ASSERT_TRUE(until([&] { return browser->arrFiles.size() == 5; }));
    // Yes must still download a.mp3, the file the prompt was shown for, whatever row it now sits
    // in.
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(until([&] { return std::filesystem::exists(documents() + "/a.mp3"); }));
    EXPECT_EQ(readTextFile(documents() + "/a.mp3"), pattern(1536, 'a'));
}

TEST_F(WebDavListControllerTest, BadFolderNamesSendNothingAndANewFolderIsListed) {
    startRclone();
    auto browser = showBrowser();
    struct Case {
        const char* name;
        const char* title;
        const char* message;
    };
    // An empty name gets its own prompt; "seventeen-chars-x" is 17 characters, one over the 16
    // allowed, and a name with a dot is refused.
    const Case refused[] = {{"", "Add Folder", "Please enter folder name"},
                            {"seventeen-chars-x", "Error !", "Please enter valid name"},
                            {"a.b", "Error !", "Please enter valid name"}};
    for (const auto& name : refused) {
        SCOPED_TRACE(name.name);
        ASSERT_TRUE(driver.tap("webdav.addFolderButton"));
        ASSERT_EQ(alertViewTitle(), "Add Folder");
        ASSERT_TRUE(driver.type("0", name.name));
        ASSERT_TRUE(driver.tapAlertButton("OK"));
        EXPECT_EQ(alertViewTitle(), name.title);
        EXPECT_EQ(alertViewMessage(), name.message);
        ASSERT_TRUE(driver.tapAlertButton("Ok"));
    }
    // Nothing was created on the server: the root holds just what startRclone wrote.
    EXPECT_EQ(namesIn(server->root()),
              (std::set<std::string>{".hidden", "100% #1?.mp3", "Empty.mp3", "a.mp3", "sub"}));

    ASSERT_TRUE(driver.tap("webdav.addFolderButton"));
    ASSERT_TRUE(driver.type("0", "Meetings"));
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    // Two folder rows: sub and the new one.
    ASSERT_TRUE(until([&] { return rowTitles(0).size() == 2; }));
    EXPECT_TRUE(std::filesystem::is_directory(server->root() + "/Meetings"));

    // Sixteen characters are counted as characters, not as the bytes of their UTF-8.
    ASSERT_TRUE(driver.tap("webdav.addFolderButton"));
    // 12 characters but 19 bytes in UTF-8, so a byte count would refuse it while a character count
    // lets it through.
    ASSERT_TRUE(driver.type("0", "Встреча 2024"));
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    ASSERT_TRUE(until([&] { return rowTitles(0).size() == 3; }));
    EXPECT_TRUE(std::filesystem::is_directory(server->root() + "/Встреча 2024"));
}

TEST_F(WebDavListControllerTest, LogoutForgetsTheAccountAndCloses) {
    startRclone();
    showBrowser();
    ASSERT_TRUE(driver.tap("webdav.logoutButton"));
    EXPECT_TRUE(closed());
    // Every stored field is empty after logout, the login address included.
    const auto stored = WebDavAccount::stored();
    EXPECT_EQ(stored.login, "");
    EXPECT_EQ(stored.userName, "");
    EXPECT_EQ(stored.password, "");
    EXPECT_EQ(stored.description, "");
}

class WebDavRefusingServerTest : public WebDavScreenTest {
  protected:
    // Each test sets its answers before showing the browser; this only redirects localhost and
    // stores an account.
    void SetUp() override {
        WebDavScreenTest::SetUp();
        reachOnLocalhost(portOf(server));
        storeAccount("http://localhost/");
    }
    WebDAVRecordingServer server;
};

// The listing the refusing-server tests start from: the root, one folder sub, and a.mp3 declared
// as 3 bytes long.
const char* rootListing = R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:">
<d:response><d:href>/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
<d:response><d:href>/sub/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
<d:response><d:href>/a.mp3</d:href><d:propstat><d:prop><d:resourcetype/><d:getcontentlength>3</d:getcontentlength></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
</d:multistatus>)";

TEST_F(WebDavRefusingServerTest, AListingRefusedOnASubFolderStepsBackAndClearsTheSuccessFlag) {
    // Set to true first, so the test can see that the refusal clears it.
    NSUserDefaults::standardUserDefaults().setBool(true, "webDavSuccess");
    server.setAnswers({WebDAVScriptedAnswer{
                           "PROPFIND", "/", 207, {{"Content-Type", "application/xml"}}, rootListing, "", 0},
                       WebDAVScriptedAnswer{"PROPFIND", "/sub/", 403, {}, "", "", 0}});
    auto browser = showBrowser();
    // Row 0 of section 0 is sub, the only folder listed.
    ASSERT_TRUE(driver.tapRow(0, 0));
    ASSERT_TRUE(untilAlertView("Login error"));
    EXPECT_EQ(alertViewMessage(), "Forbidden Request");
    // After the refusal the root browser is on top again.
    EXPECT_EQ(topBrowser(), browser);
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey("webDavSuccess"));
}

TEST_F(WebDavRefusingServerTest, AFileOfAnotherSizeThanListedIsNotKeptAndIsTold) {
    // The listing says 3 bytes; the answer brings 1 and ends as if whole.
    server.setAnswers({WebDAVScriptedAnswer{
                           "PROPFIND", "/", 207, {{"Content-Type", "application/xml"}}, rootListing, "", 0},
                       WebDAVScriptedAnswer{"GET", "/a.mp3", 200, {}, "a", "", 0}});
    showBrowser();
    const auto titles = rowTitles(1);
    // When the name is missing the distance equals the size, which the next assertion catches.
    const auto row = std::find(titles.begin(), titles.end(), "a.mp3") - titles.begin();
    ASSERT_LT(static_cast<std::size_t>(row), titles.size());
    ASSERT_TRUE(driver.tapRow(1, static_cast<int>(row)));
    ASSERT_TRUE(driver.tapAlertButton("Yes"));
    ASSERT_TRUE(until([&] { return driver.alert() && driver.alert()->alertTitle == "Error"; }));
    EXPECT_EQ(driver.alert()->message.value_or(""),
              "Could not download a.mp3: 1 bytes arrived of the 3 the server declared");
    // The short file is not kept under its name.
    EXPECT_FALSE(std::filesystem::exists(documents() + "/a.mp3"));
}

TEST_F(WebDavRefusingServerTest, AnUploadRefusedWith403AlertsAndStops) {
    const std::string first = documents() + "/one.mp3";
    writeFile(first, "one");
    server.setAnswers({WebDAVScriptedAnswer{
                           "PROPFIND", "/", 207, {{"Content-Type", "application/xml"}}, rootListing, "", 0},
                       WebDAVScriptedAnswer{"PUT", "*", 403, {}, "", "", 0}});
    // The same file twice, so a second PUT would show that the run went on after the refusal.
    showBrowser({first, first});
    ASSERT_TRUE(driver.tap("webdav.uploadButton"));
    ASSERT_TRUE(untilAlertView("Login error"));
    EXPECT_EQ(alertViewMessage(), "Forbidden Request");
    // After a 403 the browser stays open instead of closing as it does after a finished upload.
    EXPECT_FALSE(closed());
    int puts = 0;
    for (const auto& request : server.requests())
        puts += request.method == "PUT";
    EXPECT_EQ(puts, 1);
}

TEST_F(WebDavRefusingServerTest, AnUploadOrNewFolderRefusedOtherwiseShowsTheServersAnswer) {
    const std::string first = documents() + "/one.mp3";
    writeFile(first, "one");
    server.setAnswers({WebDAVScriptedAnswer{
                           "PROPFIND", "/", 207, {{"Content-Type", "application/xml"}}, rootListing, "", 0},
                       WebDAVScriptedAnswer{"PUT", "*", 404, {}, "", "", 0},
                       WebDAVScriptedAnswer{"MKCOL", "*", 405, {}, "", "", 0}});
    showBrowser({first, first});
    ASSERT_TRUE(driver.tap("webdav.uploadButton"));
    ASSERT_TRUE(untilAlertView("Upload error"));
    EXPECT_EQ(alertViewMessage(), "The server answered with status 404");
    ASSERT_TRUE(driver.tapAlertButton("Ok"));
    // The 404 answer is shown as its status number under "Upload error".
    EXPECT_FALSE(closed()) << "the run stops at the refusal; the browser stays";

    ASSERT_TRUE(driver.tap("webdav.addFolderButton"));
    ASSERT_TRUE(driver.type("0", "Meetings"));
    ASSERT_TRUE(driver.tapAlertButton("OK"));
    // The prompt bears the same title; the refusal is the one with the server's answer.
    ASSERT_TRUE(until([&] { return alertViewMessage() == "The server answered with status 405"; }));
    EXPECT_EQ(alertViewTitle(), "Add Folder");
    int puts = 0;
    for (const auto& request : server.requests())
        puts += request.method == "PUT";
    // Still one PUT, so adding a folder sent no upload.
    EXPECT_EQ(puts, 1);
}

} // namespace
