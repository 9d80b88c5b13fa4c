/*
 * Checks that downloads, deletes and uploads from the folder browser address exactly the named
 * entry. The names here would point at a look-alike next to them if a location were escaped,
 * trimmed or read for a transfer mode. SetUp writes each file with its own text, plus the folder
 * pairs "up%41dir"/"upAdir" and "x;type=a"/"x". Each test checks the request lines and which
 * file's text moved or went missing.
 */
#include "FTPScreenTestSupport.h"

#include "support/TemporaryFolder.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Names that read as something else when a location is escaped as a whole: "%41" stands for "A", a blank
// at the end of a text is trimmed, and libcurl reads ";type=X" anywhere in an FTP path as a transfer mode
// and cuts the path there. Each has a look-alike beside it on the server.
class ListControllerNamesTest : public FTPScreenTest {
  protected:
    void SetUp() override {
        FTPScreenTest::SetUp();
        storeLogin(FTPTestServer::writer);
        for (const auto& [name, contents] : files)
            writeTextFile(server->root() + "/" + name, contents);
        fs::create_directories(server->root() + "/up%41dir");
        fs::create_directories(server->root() + "/upAdir");
        writeTextFile(server->root() + "/up%41dir/inner.mp3", "in the percent folder");
        writeTextFile(server->root() + "/upAdir/other.mp3", "in the plain folder");
        fs::create_directories(server->root() + "/x;type=a");
        fs::create_directories(server->root() + "/x");
    }
    // Matches on name rather than nameBytes; a missing row records a failure here and returns -1.
    static int rowOf(const std::vector<FTPListingEntry>& entries, const std::string& name) {
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (entries[row].name == name) return static_cast<int>(row);
        ADD_FAILURE() << "no row of \"" << name << "\"";
        return -1;
    }
    // What is left on the server of the files set up, name by name.
    std::vector<std::string> filesOnServer() {
        std::vector<std::string> found;
        for (const auto& [name, contents] : files)
            if (fs::exists(server->root() + "/" + name)) found.push_back(name);
        return found;
    }

    // Each text differs, so a file's contents show which one arrived. "a;type=a" ends in "\r\n",
    // which an ASCII-mode transfer could change, so a byte-exact copy shows that the binary mode
    // was kept.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"pct%41.mp3", "the percent file"},
        {"pctA.mp3", "the plain A file"},
        {"trail.mp3 ", "the file with a blank"},
        {"trail.mp3", "the file without"},
        {"a", "the plain a"},
        {"a;type=i.mp3", "the file with a binary mode in its name"},
        {"a;type=a", "the file with an ASCII mode in its name\r\n"},
    };
};

// Each of the four names must be fetched by one RETR of exactly "/<name>". The file with a
// trailing blank is searched for by its contents, since its local name is not checked. The
// look-alikes "pctA.mp3" and "a" must not appear locally.
TEST_F(ListControllerNamesTest, DownloadFetchesExactlyTheNamedFile) {
    auto browser = showBrowser();
    for (const std::string name : {"pct%41.mp3", "trail.mp3 ", "a;type=i.mp3", "a;type=a"}) {
        server->forgetRequests();
        ASSERT_TRUE(driver.tapRow(1, rowOf(browser->arrDictFiles, name)));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        ASSERT_TRUE(untilQuiet());
        EXPECT_EQ(requestTable().back(), "writer RETR /" + name + " 226") << name;
    }
    EXPECT_EQ(readTextFile(documents() + "/pct%41.mp3"), "the percent file");
    bool found = false;
    for (const auto& item : fs::directory_iterator(documents()))
        found = found || (item.is_regular_file() && readTextFile(item.path()) == "the file with a blank");
    EXPECT_TRUE(found) << "the file with a trailing blank did not arrive";
    EXPECT_FALSE(fs::exists(documents() + "/pctA.mp3"));
    EXPECT_EQ(readTextFile(documents() + "/a;type=i.mp3"), "the file with a binary mode in its name");
    EXPECT_EQ(readTextFile(documents() + "/a;type=a"), "the file with an ASCII mode in its name\r\n")
        << "byte for byte, not in ASCII mode";
    EXPECT_FALSE(fs::exists(documents() + "/a"));
}

// After each delete, exactly that name is gone from filesOnServer. The look-alikes keep their
// contents at the end.
TEST_F(ListControllerNamesTest, DeleteRemovesExactlyTheNamedFile) {
    auto browser = showBrowser();
    std::vector<std::string> left = filesOnServer();
    for (const std::string name : {"pct%41.mp3", "trail.mp3 ", "a;type=i.mp3", "a;type=a"}) {
        ASSERT_TRUE(driver.swipeRow(1, rowOf(browser->arrDictFiles, name)));
        ASSERT_TRUE(driver.chooseMenuItem("Delete"));
        ASSERT_TRUE(driver.tapAlertButton("Yes"));
        ASSERT_TRUE(untilQuiet());
        std::erase(left, name);
        EXPECT_EQ(filesOnServer(), left) << name;
    }
    EXPECT_EQ(readTextFile(server->root() + "/pctA.mp3"), "the plain A file");
    EXPECT_EQ(readTextFile(server->root() + "/trail.mp3"), "the file without");
    EXPECT_EQ(readTextFile(server->root() + "/a"), "the plain a");
}

// Opening "up%41dir" must list its own "inner.mp3", and the upload must land there, not in
// "upAdir".
TEST_F(ListControllerNamesTest, AFolderNamedWithAnEscapeOpensAndTakesUploads) {
    const std::string upload = documents() + "/sent.mp3";
    writeTextFile(upload, "uploaded bytes");
    auto browser = showBrowser({upload});
    ASSERT_TRUE(driver.tapRow(0, rowOf(browser->arrDictFolder, "up%41dir")));
    ASSERT_TRUE(untilQuiet());
    auto folder = topBrowser();
    ASSERT_TRUE(folder);
    ASSERT_NE(folder, browser);
    ASSERT_EQ(rows(*folder).size(), 1u);
    EXPECT_EQ(rows(*folder)[0].substr(0, 12), "1: inner.mp3");
    ASSERT_TRUE(driver.tap("ftp.uploadButton"));
    ASSERT_TRUE(until([&] { return root->presentedViewController() == nullptr; }));
    EXPECT_EQ(readTextFile(server->root() + "/up%41dir/sent.mp3"), "uploaded bytes");
    EXPECT_FALSE(fs::exists(server->root() + "/upAdir/sent.mp3"));
}

// The same upload goes to the root and then into "x;type=a". The stored file must carry the full
// name, and "a" and the folder "x" must stay untouched.
TEST_F(ListControllerNamesTest, UploadsWithATransferModeInTheirNamesArriveUnderExactlyThatName) {
    TemporaryFolder local;
    const std::string upload = local.file("a;type=i.mp3");
    writeTextFile(upload, "uploaded bytes");
    for (const std::string folder : {"", "x;type=a"}) {
        SCOPED_TRACE(folder);
        auto browser = showBrowser({upload});
        if (!folder.empty()) {
            ASSERT_TRUE(driver.tapRow(0, rowOf(browser->arrDictFolder, folder)));
            ASSERT_TRUE(untilQuiet());
        }
        server->forgetRequests();
        ASSERT_TRUE(driver.tap("ftp.uploadButton"));
        ASSERT_TRUE(until([&] { return root->presentedViewController() == nullptr; }));
        const std::string path = folder.empty() ? "/a;type=i.mp3" : "/" + folder + "/a;type=i.mp3";
        EXPECT_EQ(readTextFile(server->root() + path), "uploaded bytes");
        // Stored beside the name, then put at exactly that name (the bytes there, nothing left beside).
        const std::string beside = folder.empty() ? "/" : "/" + folder + "/";
        bool stored = false;
        // "writer STOR " is 12 characters, so the search for '/' starts just after the folder
        // part. With beside "/" it starts at index 13, and any further slash would mean the
        // temporary name sat in a deeper folder.
        for (const auto& line : requestTable())
            stored =
                stored || (line.starts_with("writer STOR " + beside + ".quorvane-upload-") &&
                           line.ends_with(" 226") && line.find('/', beside.size() + 12) == std::string::npos);
        EXPECT_TRUE(stored) << "no STOR beside " << path;
        for (const auto& item : fs::directory_iterator(server->root() + beside))
            EXPECT_FALSE(item.path().filename().string().starts_with(".quorvane-upload-")) << item.path();
    }
    EXPECT_EQ(readTextFile(server->root() + "/a"), "the plain a");
    EXPECT_TRUE(fs::is_directory(server->root() + "/x"));
    EXPECT_TRUE(fs::is_empty(server->root() + "/x"));
}

} // namespace
