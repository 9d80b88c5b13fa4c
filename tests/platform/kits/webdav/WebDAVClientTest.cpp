#include "WebDAVReportRecorder.h"

#include "platform/foundation/Base64.h"
#include "platform/kits/webdav/WebDAVError.h"
#include "platform/net/HTTPTransferEngine.h"
#include "platform/net/URLError.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"
#include "support/WebDAVRecordingServer.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

const std::string propfindBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop>"
    "<D:resourcetype/><D:creationdate/><D:getlastmodified/><D:displayname/>"
    "<D:getcontentlength/><D:getcontenttype/><D:lockdiscovery/><D:supportedlock/>"
    "</D:prop></D:propfind>\n";

const std::string password = "p@ss:w/rd #1";

class WebDAVClientTest : public testing::Test {
  protected:
    std::shared_ptr<WebDAVClient> makeClient(const std::string& userName = "user",
                                             const std::string& secret = password) {
        return WebDAVClient::clientWithRootURL(URL::URLWithString(server.baseURL() + "/dav/"), userName,
                                               secret);
    }
    WebDAVReport run(const std::shared_ptr<WebDAVRequest>& request) {
        return runRequest(*client, request, recorder);
    }

    WebDAVRecordingServer server;
    TemporaryFolder local;
    std::shared_ptr<WebDAVReportRecorder> recorder = std::make_shared<WebDAVReportRecorder>();
    std::shared_ptr<WebDAVClient> client = makeClient();
};

std::vector<std::string> fileNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(WebDAVClientTest, SendsEachRequestAsWebDAVAsksAndReportsItOnceOnTheMainThread) {
    writeTextFile(local.file("take.mp3"), std::string(1000, 'x'));
    WebDAVScriptedAnswer moved;
    moved.method = "MOVE";
    moved.status = 201;
    server.setAnswers({moved});
    const auto listing = run(WebDAVRequest::propfindRequest("/", recorder));
    const auto download = run(WebDAVRequest::getRequest("/Sub/a b.mp3", local.path(), recorder));
    const auto upload = run(WebDAVRequest::putRequest("/Sub/take.mp3", local.file("take.mp3"), recorder));
    EXPECT_EQ(recorder->lastBytesSent, 1000);
    const auto folder = run(WebDAVRequest::mkcolRequest("/New folder/", recorder));
    for (const auto& report : {listing, download, upload, folder}) {
        EXPECT_TRUE(report.result) << (report.error ? report.error->localizedDescription : "");
        EXPECT_TRUE(report.onMainThread);
    }
    EXPECT_EQ(listing.result->statusCode, 207);
    EXPECT_TRUE(listing.result->entries.empty()); // the folder alone, which is left out
    EXPECT_EQ(download.downloadedBytes, "body of /dav/Sub/a%20b.mp3");
    EXPECT_TRUE(download.downloadedFileWasHidden);
    EXPECT_EQ(upload.result->statusCode, 201);
    EXPECT_EQ(fileNamesIn(local.path()), std::vector<std::string>{"take.mp3"}); // the download's file is gone

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 8u);
    // The upload looks at its name (nothing there), asks whether the server moves (a MOVE of a name that
    // is not there), goes under a hidden name beside its own, and is moved onto it once whole, the name
    // looked at again just before; onto a free name, never over what may have come there meanwhile.
    for (const std::size_t look : {2u, 5u}) {
        EXPECT_EQ(requests[look].method, "PROPFIND");
        EXPECT_EQ(requests[look].target, "/dav/Sub/take.mp3");
        EXPECT_EQ(requests[look].header("Depth"), "0");
    }
    EXPECT_EQ(requests[3].method, "MOVE");
    EXPECT_TRUE(requests[3].target.starts_with("/dav/Sub/.")) << requests[3].target;
    const auto move = requests[6];
    EXPECT_EQ(move.method, "MOVE");
    EXPECT_EQ(move.target, requests[4].target);
    EXPECT_EQ(move.header("Destination"), server.baseURL() + "/dav/Sub/take.mp3");
    EXPECT_EQ(move.header("Overwrite"), "F");
    EXPECT_TRUE(requests[4].target.starts_with("/dav/Sub/.")) << requests[4].target;
    requests.erase(requests.begin() + 5, requests.begin() + 7);
    requests.erase(requests.begin() + 2, requests.begin() + 4);
    EXPECT_EQ(requests[0].method, "PROPFIND");
    EXPECT_EQ(requests[0].target, "/dav/");
    EXPECT_EQ(requests[0].header("Depth"), "1");
    EXPECT_EQ(requests[0].body, propfindBody);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].target, "/dav/Sub/a%20b.mp3");
    EXPECT_EQ(requests[2].method, "PUT");
    EXPECT_EQ(requests[2].header("Content-Length"), "1000");
    EXPECT_EQ(requests[2].bodyLength, 1000u);
    EXPECT_FALSE(requests[2].hasHeader("Content-Type"));
    EXPECT_EQ(requests[3].method, "MKCOL");
    EXPECT_EQ(requests[3].target, "/dav/New%20folder/");
    EXPECT_EQ(requests[3].bodyLength, 0u);
    for (const auto& request : requests)
        EXPECT_FALSE(request.hasHeader("Authorization")) << "nobody asked for credentials";
}

// A request's path is within the root, whatever its first segment is named: a folder named as the root's
// own last segment is a folder beneath it.
TEST_F(WebDAVClientTest, EscapesPathsFromTheirDecodedFormAndPutsTheRootInFrontOfEach) {
    const struct {
        const char* path;
        const char* target;
    } cases[] = {
        {"/100% #1?.mp3", "/dav/100%25%20%231%3F.mp3"},
        {"/dav/100% #1?.mp3", "/dav/dav/100%25%20%231%3F.mp3"},
        {"/davx/a.mp3", "/dav/davx/a.mp3"},
        {"/dav", "/dav/dav"},
        {"/dav/", "/dav/dav/"},
        {"/", "/dav/"},
        {"Müller.mp3", "/dav/M%C3%BCller.mp3"},
    };
    for (const auto& example : cases)
        EXPECT_TRUE(run(WebDAVRequest::getRequest(example.path, local.path(), recorder)).result)
            << example.path;
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (std::size_t index = 0; index < requests.size(); ++index)
        EXPECT_EQ(requests[index].target, cases[index].target);
}

TEST_F(WebDAVClientTest, APathWithDotSegmentsFailsWithoutARequest) {
    for (const char* path : {"/../x", "/dav/..", "..", "/a/./b"}) {
        const auto report = run(WebDAVRequest::propfindRequest(path, recorder));
        ASSERT_TRUE(report.error) << path;
        EXPECT_TRUE(hasURLErrorCode(*report.error, URLErrorCode::badURL));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WebDAVClientTest, AnswersABasicChallengeOnceAndThenSendsCredentialsFromTheStart) {
    ConsoleCapture console;
    server.requireLogin(WebDAVServerLogin::basic("user", password));
    EXPECT_TRUE(run(WebDAVRequest::propfindRequest("/", recorder)).result);
    EXPECT_TRUE(run(WebDAVRequest::getRequest("/a.mp3", local.path(), recorder)).result);

    const std::string expected = "Basic " + base64Encode(dataFromString("user:" + password));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].status, 401);
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_EQ(requests[1].status, 207);
    EXPECT_EQ(requests[1].header("Authorization"), expected);
    EXPECT_EQ(requests[2].status, 200);
    EXPECT_EQ(requests[2].header("Authorization"), expected);
    for (const auto& request : requests)
        EXPECT_EQ(request.target.find("p@ss"), std::string::npos);
    for (const auto& line : console.lines())
        EXPECT_EQ(line.find(password), std::string::npos) << line;
}

TEST_F(WebDAVClientTest, GivesUpAtTheSecondChallenge) {
    server.requireLogin(WebDAVServerLogin::basic("user", "another password"));
    const auto report = run(WebDAVRequest::propfindRequest("/", recorder));
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->code, webDAVAuthenticationFailedCode);
    EXPECT_FALSE(report.error->localizedDescription.empty());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    EXPECT_TRUE(requests[1].hasHeader("Authorization"));
}

TEST_F(WebDAVClientTest, AnswersDigestChallenges) {
    const struct {
        const char* algorithm;
        const char* qop;
    } cases[] = {
        {"MD5", "auth"}, {"SHA-256", "auth"}, {"MD5-sess", "auth"}, {"SHA-512-256", "auth"}, {"MD5", ""}};
    for (const auto& example : cases) {
        auto freshClient = makeClient();
        server.forgetRequests();
        server.requireLogin(WebDAVServerLogin::digest("user", password, example.algorithm, example.qop));
        const auto listing =
            runRequest(*freshClient, WebDAVRequest::propfindRequest("/100% #1/", recorder), recorder);
        EXPECT_TRUE(listing.result) << example.algorithm << " "
                                    << (listing.error ? listing.error->localizedDescription : "");
        const auto folder =
            runRequest(*freshClient, WebDAVRequest::mkcolRequest("/a b/", recorder), recorder);
        EXPECT_TRUE(folder.result) << example.algorithm;
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 3u) << example.algorithm;
        EXPECT_EQ(requests[0].status, 401);
        EXPECT_TRUE(requests[1].header("Authorization").starts_with("Digest "));
        EXPECT_EQ(requests[2].status, 201) << "the second request answers the remembered challenge at once";
    }
}

TEST_F(WebDAVClientTest, PrefersDigestAndLeavesUnknownSchemesUnanswered) {
    const struct {
        std::vector<std::string> extraChallenges;
        bool offerDigest;
        int code; // 0: success
        const char* answered;
    } cases[] = {
        {{"Basic realm=\"r\""}, true, 0, "Digest "},
        {{"Bearer realm=\"api\", Negotiate"}, false, 401, ""},
        {{"Bearer realm=\"api\"", "Basic realm=\"r\""}, false, webDAVAuthenticationFailedCode, "Basic "},
    };
    for (const auto& example : cases) {
        WebDAVServerLogin login = WebDAVServerLogin::digest("user", password);
        login.extraChallenges = example.extraChallenges;
        login.offerUsualChallenge = example.offerDigest;
        server.requireLogin(login);
        server.forgetRequests();
        auto freshClient = makeClient();
        const auto report = runRequest(*freshClient, WebDAVRequest::propfindRequest("/", recorder), recorder);
        EXPECT_EQ(report.error ? report.error->code : 0, example.code) << example.extraChallenges.front();
        EXPECT_TRUE(server.requests().back().header("Authorization").starts_with(example.answered));
    }
}

TEST_F(WebDAVClientTest, AStatusOf400OrMoreFailsWithThatCode) {
    for (const int status : {400, 403, 404, 405, 409, 500, 507}) {
        server.setAnswers({{"*", "*", status, {}, "refused", "", 0}});
        for (const auto& request : {WebDAVRequest::propfindRequest("/", recorder),
                                    WebDAVRequest::getRequest("/a.mp3", local.path(), recorder),
                                    WebDAVRequest::mkcolRequest("/new/", recorder)}) {
            const auto report = run(request);
            ASSERT_TRUE(report.error) << status;
            EXPECT_EQ(report.error->code, status);
        }
    }
    server.setAnswers({{"*", "*", 401, {}, "no challenge", "", 0}});
    const auto unchallenged = run(WebDAVRequest::propfindRequest("/", recorder));
    ASSERT_TRUE(unchallenged.error);
    EXPECT_EQ(unchallenged.error->code, 401);
    EXPECT_TRUE(fileNamesIn(local.path()).empty()) << "a refused download leaves nothing behind";
}

TEST_F(WebDAVClientTest, AnswersBelow400AreSuccesses) {
    server.setAnswers({{"MKCOL", "*", 204, {}, "", "", 0}, {"GET", "*", 203, {}, "bytes", "", 0}});
    EXPECT_EQ(run(WebDAVRequest::mkcolRequest("/x/", recorder)).result->statusCode, 204);
    EXPECT_EQ(run(WebDAVRequest::getRequest("/x", local.path(), recorder)).downloadedBytes, "bytes");
}

TEST_F(WebDAVClientTest, AnExchangeThatStandsStillTimesOut) {
    client->setTimeoutInterval(0.3);
    server.setAnswers({{"*", "*", 207, {}, "", "", 3.0}});
    const auto report = run(WebDAVRequest::propfindRequest("/", recorder));
    ASSERT_TRUE(report.error);
    EXPECT_TRUE(hasURLErrorCode(*report.error, URLErrorCode::timedOut)) << report.error->localizedDescription;
}

TEST_F(WebDAVClientTest, CredentialsGoOnlyToTheRootsOwnServer) {
    // The same server under another name is another origin: a redirect there loses the credentials, and its
    // challenge is not answered.
    server.requireLogin(WebDAVServerLogin::basic("user", password));
    run(WebDAVRequest::propfindRequest("/", recorder));
    const std::string elsewhere =
        "http://localhost:" + server.baseURL().substr(server.baseURL().rfind(':') + 1);
    server.requireLogin(std::nullopt);
    server.setAnswers(
        {{"GET", "/dav/moved.mp3", 302, {{"Location", elsewhere + "/dav/elsewhere.mp3"}}, "", "", 0},
         {"GET", "/dav/elsewhere.mp3", 401, {{"WWW-Authenticate", "Basic realm=\"r\""}}, "", "", 0}});
    server.forgetRequests();
    const auto report = run(WebDAVRequest::getRequest("/moved.mp3", local.path(), recorder));
    ASSERT_TRUE(report.error);
    EXPECT_EQ(report.error->code, 401);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].hasHeader("Authorization"));
    EXPECT_EQ(requests[1].target, "/dav/elsewhere.mp3");
    EXPECT_FALSE(requests[1].hasHeader("Authorization"));
}

TEST_F(WebDAVClientTest, ListsWhatAServerAnswersAndRefusesWhatItCannotRead) {
    const std::string listing =
        R"(<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">)"
        R"(<d:response><d:href>/dav/sub/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype>)"
        R"(</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>)"
        R"(<d:response><d:href>/dav/sub/.hidden</d:href><d:propstat><d:prop><d:resourcetype/></d:prop>)"
        R"(<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>)"
        R"(<d:response><d:href>/dav/sub/%1B%5B2J.mp3</d:href><d:propstat><d:prop><d:getcontentlength>1536)"
        R"(</d:getcontentlength></d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>)"
        R"(<d:response><d:href>/dav/../x</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype>)"
        R"(</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>)"
        R"(<d:response><d:href>/elsewhere/y</d:href><d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype>)"
        R"(</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>)";
    server.setAnswers({{"PROPFIND", "/dav/sub/", 207, {}, listing, "", 0},
                       {"PROPFIND", "/dav/broken/", 207, {}, listing.substr(0, listing.size() - 20), "", 0}});
    const auto report = run(WebDAVRequest::propfindRequest("/sub/", recorder));
    ASSERT_TRUE(report.result);
    const auto& entries = report.result->entries;
    ASSERT_EQ(entries.size(), 2u) << "an href outside the root is no entry beneath it";
    EXPECT_EQ(entries[0].displayName, "\x1b[2J.mp3");
    EXPECT_EQ(entries[0].path, "/sub/\x1b[2J.mp3") << "an href is cut by the root once";
    EXPECT_EQ(entries[0].sizeText(), "1.5 KB");
    EXPECT_EQ(entries[1].path, "/../x");
    // Following the hostile folder goes nowhere.
    const auto followed = run(WebDAVRequest::propfindRequest(entries[1].path, recorder));
    ASSERT_TRUE(followed.error);
    EXPECT_TRUE(hasURLErrorCode(*followed.error, URLErrorCode::badURL));

    const auto broken = run(WebDAVRequest::propfindRequest("/broken/", recorder));
    ASSERT_TRUE(broken.error);
    EXPECT_TRUE(hasURLErrorCode(*broken.error, URLErrorCode::badServerResponse));
}

TEST_F(WebDAVClientTest, ListsTwentyThousandEntries) {
    std::string listing = R"(<?xml version="1.0"?><D:multistatus xmlns:D="DAV:">)";
    for (int index = 0; index < 20000; ++index) {
        listing += "<D:response><D:href>/dav/take%20" + std::to_string(index) +
                   ".mp3</D:href><D:propstat><D:prop><D:getcontentlength>1024</D:getcontentlength>"
                   "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified></D:prop>"
                   "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
    }
    listing += "</D:multistatus>";
    writeTextFile(server.file("long.xml"), listing);
    server.setAnswers({{"PROPFIND", "*", 207, {}, "", server.file("long.xml"), 0}});
    const auto report = run(WebDAVRequest::propfindRequest("/", recorder));
    ASSERT_TRUE(report.result);
    ASSERT_EQ(report.result->entries.size(), 20000u);
    EXPECT_EQ(report.result->entries.back().displayName, "take 19999.mp3");
}

TEST_F(WebDAVClientTest, ADownloadLongerThanWhatAnswersMayHoldInMemoryArrivesWhole) {
    // An hour at 160 kbit/s is over 64 MB: the download streams into its file and has no size limit.
    const std::uintmax_t size = HTTPTransferOptions::defaultMaximumBodyBytes + 1;
    writeTextFile(server.file("long.mp3"), "");
    std::filesystem::resize_file(server.file("long.mp3"), size);
    server.setAnswers({{"GET", "*", 200, {}, "", server.file("long.mp3"), 0}});
    const auto report = run(WebDAVRequest::getRequest("/long.mp3", local.path(), recorder));
    ASSERT_TRUE(report.result) << (report.error ? report.error->localizedDescription : "");
    EXPECT_EQ(report.downloadedBytes.size(), size);
}

TEST_F(WebDAVClientTest, ADownloadThatCannotBeWrittenFailsAndLeavesNothing) {
    const auto missingFolder = run(WebDAVRequest::getRequest("/a.mp3", local.file("missing"), recorder));
    ASSERT_TRUE(missingFolder.error);
    EXPECT_TRUE(hasURLErrorCode(*missingFolder.error, URLErrorCode::cannotCreateFile));
    const auto missingFile = run(WebDAVRequest::putRequest("/a.mp3", local.file("missing.mp3"), recorder));
    ASSERT_TRUE(missingFile.error);
    EXPECT_TRUE(fileNamesIn(local.path()).empty());
}

TEST_F(WebDAVClientTest, ARootThatCannotBeUsedFailsEveryRequest) {
    auto withPassword =
        WebDAVClient::clientWithRootURL(URL::URLWithString("http://user:secret@127.0.0.1:1/"), "", "");
    const auto report = runRequest(*withPassword, WebDAVRequest::propfindRequest("/", recorder), recorder);
    ASSERT_TRUE(report.error);
    EXPECT_TRUE(hasURLErrorCode(*report.error, URLErrorCode::badURL));
    EXPECT_EQ(report.error->localizedDescription.find("secret"), std::string::npos);
}

TEST_F(WebDAVClientTest, PlainHttpGoesOnlyToThisMachine) {
    auto remote =
        WebDAVClient::clientWithRootURL(URL::URLWithString("http://192.0.2.1/dav/"), "user", password);
    const auto report = runRequest(*remote, WebDAVRequest::propfindRequest("/", recorder), recorder);
    ASSERT_TRUE(report.error);
    EXPECT_TRUE(hasURLErrorCode(*report.error, URLErrorCode::appTransportSecurityRequiresSecureConnection));
}

} // namespace
