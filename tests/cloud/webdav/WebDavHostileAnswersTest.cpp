/*
 * Drives the WebDAV list screen against a recording server whose PROPFIND answers are scripted
 * listings, to see how it copes with hostile names, broken XML and very long listings. Before each
 * test the fixture points localhost at the recording server and stores an account. answerListing
 * then replaces every PROPFIND answer with one 207 body, which responseFor and multistatus build.
 * filesBelow snapshots the test home, so the test can check where downloads landed.
 */
#include "WebDavScreenTest.h"

#include "platform/kits/webdav/WebDAVClient.h"
#include "support/WebDAVRecordingServer.h"

#include <filesystem>
#include <set>
#include <string>

namespace {

// No content length: the recording server's bodies ("body of TARGET") have lengths of their own.
std::string responseFor(const std::string& href, bool collection = false) {
    // Marks the entry as a folder only when collection is set; the href goes in as given, so each
    // caller passes the percent-encoded form a server would send.
    return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop><d:resourcetype>" +
           (collection ? "<d:collection/>" : "") +
           "</d:resourcetype></d:prop>"
           "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>\n";
}

// Puts the root "/" first as a collection, as a server lists the asked folder itself, then the
// given entries.
std::string multistatus(const std::string& responses) {
    return "<?xml version=\"1.0\"?>\n<d:multistatus xmlns:d=\"DAV:\">\n" + responseFor("/", true) +
           responses + "</d:multistatus>\n";
}

// Every file below the folder, by path.
std::set<std::string> filesBelow(const std::string& folder) {
    // Directories are skipped, so only files are compared; a new empty folder would not show up
    // here.
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory()) files.insert(entry.path().string());
    return files;
}

class WebDavHostileAnswersTest : public WebDavScreenTest {
  protected:
    void SetUp() override {
        WebDavScreenTest::SetUp();
        const std::string base = server.baseURL();
        // The port is the digits after the last colon of the base URL, e.g. ":54321" gives 54321.
        reachOnLocalhost(std::stoi(base.substr(base.rfind(':') + 1)));
        storeAccount("http://localhost/");
    }
    void answerListing(const std::string& body) {
        // Path "*" answers a PROPFIND of any folder with this same body.
        server.setAnswers(
            {WebDAVScriptedAnswer{"PROPFIND", "*", 207, {{"Content-Type", "application/xml"}}, body, "", 0}});
    }
    WebDAVRecordingServer server;
};

TEST_F(WebDavHostileAnswersTest, HostileNamesAreShownEscapedAndDownloadsStayInTheFolder) {
    // 300 characters plus ".mp3" make a 304-byte name, over the 255-byte name limit of common file
    // systems, so this download is expected to fail and be told.
    const std::string longName(300, 'n');
    // Each href tries one way out: a parent step, an encoded slash, an encoded ".." as a folder
    // and as a file, an escape byte, an encoded newline, an overlong name and a name already taken
    // locally.
    answerListing(multistatus(responseFor("/../x.mp3") + responseFor("/a%2Fb.mp3") + responseFor("/%2e%2e/") +
                              responseFor("/%2e%2e") + responseFor("/esc%1B%5B2J.mp3") +
                              responseFor("/nl%0Aline.mp3") + responseFor("/" + longName + ".mp3") +
                              responseFor("/taken.mp3")));
    // A local taken.mp3 with known text makes the download of that name pick another name, and
    // lets the test check the original is not overwritten.
    writeTextFile(documents() + "/taken.mp3", "mine");
    // Snapshot taken before the screen opens, so files already there are left out of the checks
    // below.
    const auto before = filesBelow(TestDataFolderEnvironment::home());
    auto browser = std::make_shared<WebDavListController>();
    browser->downloadPath = documents();
    present(browser);
    // Also stops waiting on close or an alert, so a refused listing moves on to the checks instead
    // of timing out here.
    ASSERT_TRUE(until([&] { return !browser->arrFiles.empty() || closed() || !alertViewTitle().empty(); }));

    const std::string screen = driver.screenText();
    // The raw ESC byte must not reach the screen; it is expected as a backslash and "e", and the
    // newline as a backslash and "n".
    EXPECT_EQ(screen.find('\x1b'), std::string::npos);
    EXPECT_NE(screen.find("esc\\e[2J.mp3"), std::string::npos) << screen;
    EXPECT_NE(screen.find("nl\\nline.mp3"), std::string::npos) << screen;
    int told = 0;
    for (std::size_t row = 0; row < browser->arrFiles.size(); ++row) {
        ASSERT_TRUE(driver.tapRow(1, static_cast<int>(row)));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        // A request count of zero means the download has ended, whether it succeeded or failed,
        // before any alert is looked for.
        ASSERT_TRUE(until([&] { return browser->client()->requestCount() == 0; }));
        driver.settle();
        // A download that did not arrive says so; its alert is closed before the next row.
        if (auto alert = driver.alert()) {
            ++told;
            EXPECT_EQ(alert->alertTitle, "Error");
            EXPECT_TRUE(alert->message.value_or("").starts_with("Could not download "))
                << alert->message.value_or("");
            ASSERT_TRUE(driver.tapAlertButton("Ok"));
        }
    }
    EXPECT_GE(told, 1) << "the name too long for the disk";
    // Whatever arrived lies directly in the download folder, and the file already there is untouched.
    for (const auto& file : filesBelow(TestDataFolderEnvironment::home())) {
        // Files from before, keychain files and .json files are left out, so only what the
        // downloads wrote is checked.
        if (before.contains(file) || file.find("/Keychain/") != std::string::npos || file.ends_with(".json"))
            continue;
        EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(documents())) << file;
    }
    EXPECT_EQ(readTextFile(documents() + "/taken.mp3"), "mine");
    // On a name clash the copy gets " 1" before the extension: taken.mp3 becomes "taken 1.mp3".
    EXPECT_TRUE(std::filesystem::exists(documents() + "/taken 1.mp3"));
}

TEST_F(WebDavHostileAnswersTest, UnreadableListingsTakeTheFailureCourse) {
    // Three broken bodies: a multistatus cut off after its first response tag, plain text, and the
    // first 120 characters of a valid listing, which end inside the root entry.
    const std::string cases[] = {"<d:multistatus xmlns:d=\"DAV:\"><d:response>", "not xml at all",
                                 multistatus(responseFor("/a.mp3")).substr(0, 120)};
    for (const auto& body : cases) {
        SCOPED_TRACE(body);
        answerListing(body);
        // A fresh controller for each body, since the previous one was closed with the stop
        // button.
        auto browser = std::make_shared<WebDavListController>();
        browser->downloadPath = documents();
        present(browser);
        ASSERT_TRUE(untilAlertView("Login error"));
        EXPECT_EQ(alertViewMessage(), "Login failed due to some error");
        EXPECT_TRUE(browser->arrFiles.empty());
        ASSERT_TRUE(driver.tapAlertButton("Ok"));
        ASSERT_TRUE(driver.tap("webdav.stopButton"));
        ASSERT_TRUE(closed());
    }
}

TEST_F(WebDavHostileAnswersTest, TwentyThousandEntriesAreListed) {
    std::string responses;
    for (int index = 0; index < 20000; ++index)
        responses += responseFor("/f" + std::to_string(index) + ".mp3");
    // The 20000-entry body is written to a file and served from it through the answer's file
    // field, not inline.
    writeTextFile(server.file("long.xml"), multistatus(responses));
    server.setAnswers({WebDAVScriptedAnswer{
        "PROPFIND", "*", 207, {{"Content-Type", "application/xml"}}, "", server.file("long.xml"), 0}});
    auto browser = std::make_shared<WebDavListController>();
    browser->downloadPath = documents();
    present(browser);
    // Also stops on any alert, so a parse failure ends the wait early and the next line fails with
    // the real count.
    ASSERT_TRUE(until([&] { return browser->arrFiles.size() == 20000 || !alertViewTitle().empty(); }));
    EXPECT_EQ(browser->arrFiles.size(), 20000u);
}

} // namespace
