#include "WebDAVReportRecorder.h"

#include "platform/kits/webdav/WebDAVError.h"
#include "platform/kits/webdav/WebDAVPath.h"
#include "platform/net/HTTPCoreTestSupport.h"
#include "platform/net/URLError.h"
#include "support/RcloneWebDAVServer.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace {

std::string patternText(std::size_t count, unsigned seed) {
    return stringFromData(patternBytes(count, seed));
}

// The tree the browser tests list: files of the sizes the size texts name, a hidden file, a sub-folder
// and a name that needs escaping.
void writeFixtureTree(const std::string& root) {
    std::filesystem::create_directories(root + "/sub");
    writeTextFile(root + "/a.mp3", patternText(1536, 1));
    writeTextFile(root + "/Empty.mp3", "");
    writeTextFile(root + "/.hidden", "secret");
    writeTextFile(root + "/100% #1?.mp3", patternText(4000, 2));
    writeTextFile(root + "/sub/deep.mp3", patternText(1048576, 3));
}

const WebDAVEntry* entryNamed(const std::vector<WebDAVEntry>& entries, const std::string& name) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const WebDAVEntry& entry) { return entry.displayName == name; });
    return found == entries.end() ? nullptr : &*found;
}

class WebDAVRcloneTest : public testing::Test {
  protected:
    std::shared_ptr<WebDAVClient> clientFor(const RcloneWebDAVServer& server, const std::string& user = "",
                                            const std::string& password = "") {
        return WebDAVClient::clientWithRootURL(URL::URLWithString(server.rootURL()), user, password);
    }

    TemporaryFolder local;
    std::shared_ptr<WebDAVReportRecorder> recorder = std::make_shared<WebDAVReportRecorder>();
};

TEST_F(WebDAVRcloneTest, ListsAFolderAsTheBrowserShowsIt) {
    RcloneWebDAVServer server;
    writeFixtureTree(server.root());
    auto client = clientFor(server);
    const auto report = runRequest(*client, WebDAVRequest::propfindRequest("/", recorder), recorder);
    ASSERT_TRUE(report.result) << report.error->localizedDescription;
    const auto& entries = report.result->entries;
    std::set<std::string> names;
    for (const auto& entry : entries)
        names.insert(entry.displayName);
    EXPECT_EQ(names, (std::set<std::string>{"100% #1?.mp3", "Empty.mp3", "a.mp3", "sub"}));

    const WebDAVEntry* folder = entryNamed(entries, "sub");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isCollection);
    EXPECT_EQ(entryNamed(entries, "a.mp3")->sizeText(), "1.5 KB");
    EXPECT_EQ(entryNamed(entries, "Empty.mp3")->sizeText(), "Empty");
    EXPECT_EQ(entryNamed(entries, "100% #1?.mp3")->path, "/100% #1?.mp3");
    struct stat status {};
    ASSERT_EQ(::stat((server.root() + "/a.mp3").c_str(), &status), 0);
    WebDAVEntry sameTime;
    sameTime.modificationDate = std::chrono::system_clock::from_time_t(status.st_mtime);
    EXPECT_EQ(entryNamed(entries, "a.mp3")->modificationText(), sameTime.modificationText());

    const auto inside = runRequest(*client, WebDAVRequest::propfindRequest(folder->path, recorder), recorder);
    ASSERT_TRUE(inside.result);
    ASSERT_EQ(inside.result->entries.size(), 1u);
    EXPECT_EQ(inside.result->entries[0].displayName, "deep.mp3");
    EXPECT_EQ(inside.result->entries[0].sizeText(), "1.00 MB");
}

TEST_F(WebDAVRcloneTest, SendsRecordingsOneAfterTheOtherByteForByte) {
    RcloneWebDAVServer server;
    writeFixtureTree(server.root());
    writeTextFile(local.file("first.mp3"), patternText(300000, 4));
    writeTextFile(local.file("second take.mp3"), patternText(200001, 5));
    auto client = clientFor(server);
    for (const char* name : {"first.mp3", "second take.mp3"}) {
        const auto report = runRequest(
            *client, WebDAVRequest::putRequest(std::string("/sub/") + name, local.file(name), recorder),
            recorder);
        ASSERT_TRUE(report.result) << name;
    }
    EXPECT_EQ(readTextFile(server.root() + "/sub/first.mp3"), readTextFile(local.file("first.mp3")));
    EXPECT_EQ(readTextFile(server.root() + "/sub/second take.mp3"),
              readTextFile(local.file("second take.mp3")));
}

TEST_F(WebDAVRcloneTest, FetchesFilesIntoTheDestinationFolder) {
    RcloneWebDAVServer server;
    writeFixtureTree(server.root());
    auto client = clientFor(server);
    for (const char* path : {"/100% #1?.mp3", "/sub/deep.mp3"}) {
        const auto report =
            runRequest(*client, WebDAVRequest::getRequest(path, local.path(), recorder), recorder);
        ASSERT_TRUE(report.result) << path;
        EXPECT_TRUE(report.downloadedFileWasHidden);
        EXPECT_EQ(report.downloadedBytes, readTextFile(server.root() + path)) << path;
    }
    EXPECT_EQ(recorder->lastBytesReceived, 1048576);
    EXPECT_TRUE(std::filesystem::is_empty(local.path()));
}

TEST_F(WebDAVRcloneTest, MakesAFolderThatTheNextListingShows) {
    RcloneWebDAVServer server;
    auto client = clientFor(server);
    ASSERT_TRUE(runRequest(*client, WebDAVRequest::mkcolRequest("/New folder", recorder), recorder).result);
    EXPECT_TRUE(std::filesystem::is_directory(server.root() + "/New folder"));
    const auto listing = runRequest(*client, WebDAVRequest::propfindRequest("/", recorder), recorder);
    ASSERT_TRUE(listing.result);
    ASSERT_EQ(listing.result->entries.size(), 1u);
    EXPECT_TRUE(listing.result->entries[0].isCollection);
    EXPECT_EQ(listing.result->entries[0].displayName, "New folder");
}

TEST_F(WebDAVRcloneTest, WorksBeneathARootWithAPathOfItsOwn) {
    RcloneWebDAVServer server({std::nullopt, RcloneWebDAVTransport::http, "/dav"});
    writeFixtureTree(server.root());
    auto client = clientFor(server);
    const auto listing = runRequest(*client, WebDAVRequest::propfindRequest("/", recorder), recorder);
    ASSERT_TRUE(listing.result);
    EXPECT_EQ(listing.result->entries.size(), 4u);
    const WebDAVEntry* folder = entryNamed(listing.result->entries, "sub");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->path, "/sub/") << "an entry's path is within the root";
    const auto inside = runRequest(*client, WebDAVRequest::propfindRequest(folder->path, recorder), recorder);
    ASSERT_TRUE(inside.result);
    EXPECT_EQ(inside.result->entries.size(), 1u);
    const auto download =
        runRequest(*client, WebDAVRequest::getRequest("/100% #1?.mp3", local.path(), recorder), recorder);
    EXPECT_EQ(download.downloadedBytes, readTextFile(server.root() + "/100% #1?.mp3"));
}

// A folder named as the root's own last segment is a folder beneath the root, as any other name is.
TEST_F(WebDAVRcloneTest, AFolderNamedAsTheRootIsMadeListedEnteredAndFilledBeneathIt) {
    RcloneWebDAVServer server({std::nullopt, RcloneWebDAVTransport::http, "/dav"});
    writeTextFile(server.root() + "/kept.mp3", "kept");
    writeTextFile(local.file("take.mp3"), patternText(70001, 6));
    auto client = clientFor(server);
    for (const std::string name : {"dav", "Memos"}) {
        ASSERT_TRUE(runRequest(*client, WebDAVRequest::mkcolRequest("/" + name, recorder), recorder).result)
            << name;
        EXPECT_TRUE(std::filesystem::is_directory(server.root() + "/" + name)) << name;

        const auto listing = runRequest(*client, WebDAVRequest::propfindRequest("/", recorder), recorder);
        ASSERT_TRUE(listing.result) << name;
        const WebDAVEntry* folder = entryNamed(listing.result->entries, name);
        ASSERT_TRUE(folder) << name;
        EXPECT_TRUE(folder->isCollection) << name;
        EXPECT_EQ(folder->path.withoutTrailingSlash(), "/" + name);

        const auto inside =
            runRequest(*client, WebDAVRequest::propfindRequest(folder->path, recorder), recorder);
        ASSERT_TRUE(inside.result) << name;
        EXPECT_TRUE(inside.result->entries.empty()) << name << ": the folder, not the root, is listed";

        const WebDAVPath upload = folder->path.appendingSegment("take.mp3");
        ASSERT_TRUE(
            runRequest(*client, WebDAVRequest::putRequest(upload, local.file("take.mp3"), recorder), recorder)
                .result)
            << name;
        EXPECT_EQ(readTextFile(server.root() + "/" + name + "/take.mp3"),
                  readTextFile(local.file("take.mp3")))
            << name;
        const auto filled =
            runRequest(*client, WebDAVRequest::propfindRequest(folder->path, recorder), recorder);
        ASSERT_TRUE(filled.result) << name;
        ASSERT_EQ(filled.result->entries.size(), 1u) << name;
        EXPECT_EQ(filled.result->entries[0].path, upload);
    }
    std::set<std::string> atRoot;
    for (const auto& entry : std::filesystem::directory_iterator(server.root()))
        atRoot.insert(entry.path().filename().string());
    EXPECT_EQ(atRoot, (std::set<std::string>{"Memos", "dav", "kept.mp3"})) << "nothing else at the root";
    EXPECT_EQ(readTextFile(server.root() + "/kept.mp3"), "kept");
}

TEST_F(WebDAVRcloneTest, SignsInWithTheLoginOnly) {
    RcloneWebDAVServer server(
        {RcloneWebDAVLogin{"recorder", "s3cret:word"}, RcloneWebDAVTransport::http, ""});
    writeFixtureTree(server.root());
    auto right = clientFor(server, "recorder", "s3cret:word");
    const auto listing = runRequest(*right, WebDAVRequest::propfindRequest("/", recorder), recorder);
    ASSERT_TRUE(listing.result);
    EXPECT_EQ(listing.result->entries.size(), 4u);
    EXPECT_TRUE(
        runRequest(*right, WebDAVRequest::getRequest("/a.mp3", local.path(), recorder), recorder).result);

    auto wrong = clientFor(server, "recorder", "guess");
    const auto refused = runRequest(*wrong, WebDAVRequest::propfindRequest("/", recorder), recorder);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, webDAVAuthenticationFailedCode);
    auto nobody = clientFor(server);
    EXPECT_TRUE(runRequest(*nobody, WebDAVRequest::propfindRequest("/", recorder), recorder).error);
}

TEST_F(WebDAVRcloneTest, AnUploadThatMeetsTheChallengeIsSentAgainWithTheLogin) {
    RcloneWebDAVServer server({RcloneWebDAVLogin{"recorder", "s3cret"}, RcloneWebDAVTransport::http, ""});
    writeTextFile(local.file("take.mp3"), patternText(3 * 1024 * 1024, 6));
    auto client = clientFor(server, "recorder", "s3cret");
    const auto report = runRequest(
        *client, WebDAVRequest::putRequest("/take.mp3", local.file("take.mp3"), recorder), recorder);
    ASSERT_TRUE(report.result) << report.error->localizedDescription;
    EXPECT_EQ(readTextFile(server.root() + "/take.mp3"), readTextFile(local.file("take.mp3")));
}

TEST_F(WebDAVRcloneTest, TrustsOnlyCertificatesItCanVerify) {
    RcloneWebDAVServer server(
        {RcloneWebDAVLogin{"recorder", "s3cret"}, RcloneWebDAVTransport::httpsSelfSigned, ""});
    writeFixtureTree(server.root());
    auto untrusting = clientFor(server, "recorder", "s3cret");
    const auto refused = runRequest(*untrusting, WebDAVRequest::propfindRequest("/", recorder), recorder);
    ASSERT_TRUE(refused.error);
    EXPECT_TRUE(hasURLErrorCode(*refused.error, URLErrorCode::serverCertificateUntrusted) ||
                hasURLErrorCode(*refused.error, URLErrorCode::secureConnectionFailed))
        << refused.error->code;
    EXPECT_NE(refused.error->localizedDescription.find("certificate"), std::string::npos)
        << refused.error->localizedDescription;

    auto trusting = clientFor(server, "recorder", "s3cret");
    trusting->setCertificateAuthorityFile(server.certificateFile());
    const auto listing = runRequest(*trusting, WebDAVRequest::propfindRequest("/", recorder), recorder);
    ASSERT_TRUE(listing.result) << listing.error->localizedDescription;
    EXPECT_EQ(listing.result->entries.size(), 4u);
}

} // namespace
