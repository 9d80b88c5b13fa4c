#include "BoxTestSupport.h"

#include "cloud/box/BoxManager.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/URLSession.h"
#include "support/LandingNameTable.h"
#include "support/ManualTime.h"
#include "support/TemporaryFolder.h"
#include "support/http/TextPattern.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using LocalFile = std::optional<URL>;

// Bytes that hold NUL, CR LF and a boundary's start, so that only a body made byte for byte survives.
std::string awkwardBytes() {
    std::string bytes = std::string("\0\r\n--Boundary-\r\n\r\n--", 21);
    for (int index = 0; index < 70000; ++index)
        bytes.push_back(static_cast<char>(index * 31 % 256));
    return bytes + "\r\n--Boundary-";
}

std::vector<std::string> sortedNamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class BoxTransfersTest : public BoxServiceTest {
  protected:
    void SetUp() override {
        BoxServiceTest::SetUp();
        token = signIn().accessToken;
    }

    std::string localFile(const std::string& name, const std::string& bytes) {
        const std::string path = local.file(name);
        writeTextFile(path, bytes);
        return path;
    }

    // Uploads as the screen does; the success the completion slot heard.
    bool upload(const std::string& path, const std::string& folder = "0") {
        auto done = std::make_shared<Awaited<bool>>();
        manager->uploadFile(
            URL::fileURLWithPath(path), folder, token, [](double) {},
            [done](bool success) { done->set(success); });
        EXPECT_TRUE(done->wait());
        EXPECT_TRUE(done->cameOnMainThread());
        return done->value();
    }

    // Starts a download as the screen does: the slots filled, a session with the manager as its delegate on
    // the main queue, the task described by the file's name.
    std::shared_ptr<Awaited<LocalFile>> startDownload(const std::string& fileID, const std::string& name) {
        auto done = std::make_shared<Awaited<LocalFile>>();
        manager->progressHandler = [this](double fraction) { downloadProgress.push_back(fraction); };
        manager->completionHandler = [done](const LocalFile& file) { done->set(file); };
        URLRequest request(
            URL::URLWithString(fake.apiServer().baseURL() + "/2.0/files/" + fileID + "/content"));
        request.addValue("Bearer " + token, "Authorization");
        auto session = URLSession::sessionWithConfiguration(
            URLSessionConfiguration::defaultSessionConfiguration(), manager, &NSOperationQueue::mainQueue());
        auto task = session->downloadTaskWithRequest(request);
        task->setTaskDescription(name);
        task->resume();
        return done;
    }

    LocalFile download(const std::string& fileID, const std::string& name) {
        auto done = startDownload(fileID, name);
        EXPECT_TRUE(done->wait());
        EXPECT_TRUE(done->cameOnMainThread());
        return done->value();
    }

    // Waits until the shared session's callback queue has run what it holds now: whatever a completion
    // there handed to the main queue has been handed by then.
    void drainCallbackQueue() {
        auto drained = std::make_shared<Awaited<bool>>();
        URLSession::sharedSession()->delegateQueue().addOperationWithBlock([drained] { drained->set(true); });
        ASSERT_TRUE(drained->wait());
    }

    std::size_t createdFolderLines() const {
        const auto lines = console.lines();
        return static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("📁 Folder created:", 0) == 0; }));
    }

    TemporaryFolder local;
    std::shared_ptr<BoxManager> manager = std::make_shared<BoxManager>();
    std::string token;
    std::vector<double> downloadProgress;
};

} // namespace

TEST_F(BoxTransfersTest, AnUploadSendsTheFileByteForByteInAMultipartBody) {
    const std::string bytes = awkwardBytes();
    const std::string path = localFile("take one.mp3", bytes);
    std::vector<double> progress;
    auto done = std::make_shared<Awaited<bool>>();
    manager->uploadFile(
        URL::fileURLWithPath(path), "0", token, [&](double fraction) { progress.push_back(fraction); },
        [done](bool success) { done->set(success); });
    ASSERT_TRUE(done->wait());
    EXPECT_TRUE(done->value());

    const auto requests = fake.uploadServer().requests();
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/2.0/files/content");
    EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
    const std::string contentType = request.header("Content-Type");
    const auto match =
        TextPattern("multipart/form-data; boundary=(Boundary-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-"
                    "[89AB][0-9A-F]{3}-[0-9A-F]{12})")
            .match(contentType);
    ASSERT_TRUE(match) << contentType;
    const std::string boundary = (*match)[1];
    EXPECT_EQ(request.body,
              "--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"attributes\"\r\n\r\n" +
                  R"({"name":"take one.mp3","parent":{"id":"0"}})" + "\r\n" + "--" + boundary + "\r\n" +
                  "Content-Disposition: form-data; name=\"file\"; filename=\"take one.mp3\"\r\n" +
                  "Content-Type: application/octet-stream\r\n\r\n" + bytes + "\r\n" + "--" + boundary +
                  "--\r\n");

    const auto stored = fake.store().children("0");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "take one.mp3");
    EXPECT_EQ(stored[0].content, bytes);
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    EXPECT_EQ(console.lines().back(), "Status code: 201");
}

TEST_F(BoxTransfersTest, TheFileNameParameterEscapesQuotesAndLineBreaksWhileTheAttributesCarryTheName) {
    const std::string name = "say \"hi\"\r\nX-Injected: 1.mp3";
    ASSERT_TRUE(upload(localFile(name, "la")));
    const auto sent = fake.lastUpload();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->filename, "say %22hi%22%0D%0AX-Injected: 1.mp3");
    EXPECT_EQ(nlohmann::json::parse(sent->attributes)["name"], name);
    EXPECT_EQ(sent->contentType, "application/octet-stream");
    EXPECT_EQ(fake.store().children("0").at(0).name, name);
}

TEST_F(BoxTransfersTest, AnUploadSucceedsOnlyWhenTheServiceTakesTheFile) {
    const std::string path = localFile("memo.mp3", "first");
    const struct {
        const char* name;
        std::function<std::string()> arrange; // the path to upload
        std::string folder;
        bool succeeds;
        std::size_t requests; // to the upload host
        const char* line;
    } cases[] = {
        {"a new file (201)", [&] { return path; }, "0", true, 1, "Status code: 201"},
        {"a name taken in the folder (409)", [&] { return path; }, "0", false, 1, "Status code: 409"},
        {"a folder that does not exist (404)", [&] { return path; }, "999", false, 1, "Status code: 404"},
        {"an expired token (401)",
         [&] {
             fake.store().expireAccessTokens();
             return path;
         },
         "0", false, 1, "Status code: 401"},
        {"a file that is not there", [&] { return local.file("missing.mp3"); }, "0", false, 0,
         "Upload error: Cannot read "},
        {"a folder instead of a file", [&] { return local.path(); }, "0", false, 0,
         "Upload error: Cannot read "},
        {"a folder id that is not one", [&] { return path; }, "../0", false, 0,
         "❌ Not a Box item id: \"../0\""},
        {"no upload host",
         [&] {
             fake.uploadServer().stop();
             return path;
         },
         "0", false, 0, "Upload error: "},
    };
    const std::string taskEnded = "🔥 didCompleteWithError called";
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fake.uploadServer().clearRequests();
        const std::size_t linesBefore = console.lines().size();
        const std::string chosen = testCase.arrange();
        EXPECT_EQ(upload(chosen, testCase.folder), testCase.succeeds);
        EXPECT_EQ(fake.uploadServer().requestCount(), testCase.requests);
        EXPECT_TRUE(console.contains(testCase.line));
        // A task that ended writes the line of every ended task, once, before what it says of its end.
        const auto lines = console.lines();
        const std::vector<std::string> written(lines.begin() + static_cast<std::ptrdiff_t>(linesBefore),
                                               lines.end());
        const bool taskStarted = testCase.requests > 0 || std::string(testCase.name) == "no upload host";
        EXPECT_EQ(std::count(written.begin(), written.end(), taskEnded), taskStarted ? 1 : 0);
        if (taskStarted) {
            ASSERT_GE(written.size(), 2u);
            EXPECT_EQ(written.front(), taskEnded);
            EXPECT_TRUE(written[1].starts_with(testCase.line)) << written[1];
        }
    }
    EXPECT_EQ(fake.store().children("0").size(), 1u);
}

TEST_F(BoxTransfersTest, UploadsStartedTogetherReportToTheClosuresOfTheLastCall) {
    int firstCompletions = 0;
    int completions = 0;
    int succeeded = 0;
    manager->uploadFile(
        URL::fileURLWithPath(localFile("a.mp3", "aaa")), "0", token, [](double) {},
        [&](bool) { ++firstCompletions; });
    manager->uploadFile(
        URL::fileURLWithPath(localFile("b.mp3", "bbb")), "0", token, [](double) {},
        [&](bool success) {
            ++completions;
            succeeded += success ? 1 : 0;
        });
    ASSERT_TRUE(waitUntil([&] { return completions == 2; }));
    EXPECT_EQ(succeeded, 2);
    EXPECT_EQ(firstCompletions, 0);
    EXPECT_EQ(fake.store().children("0").size(), 2u);
}

TEST_F(BoxTransfersTest, ADownloadGoesThroughTheRedirectWithoutCredentialsIntoDocuments) {
    const std::string bytes = awkwardBytes();
    const std::string fileID = fake.store().createItem("0", "Budget.pdf", "file", bytes).item->id;
    const auto file = download(fileID, "Budget.pdf");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path(), documents() + "/Budget.pdf");
    EXPECT_EQ(readTextFile(file->path()), bytes);
    EXPECT_EQ(console.lines().back(), "Status code: 200");
    EXPECT_TRUE(console.contains("✅ File downloaded to: " + documents() + "/Budget.pdf"));
    ASSERT_FALSE(downloadProgress.empty());
    EXPECT_DOUBLE_EQ(downloadProgress.back(), 1.0);

    const auto asked = fake.apiServer().requests().back();
    EXPECT_EQ(asked.method, "GET");
    EXPECT_EQ(asked.target, "/2.0/files/" + fileID + "/content");
    EXPECT_EQ(asked.header("Authorization"), "Bearer " + token);
    const auto fetched = fake.downloadServer().requests();
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_FALSE(fetched[0].hasHeader("Authorization"));
    EXPECT_EQ(sortedNamesIn(documents()), (std::vector<std::string>{"Budget.pdf", "Deleted", "ICloud"}));
}

TEST_F(BoxTransfersTest, ADownloadNeverReplacesAFileButTakesTheNextFreeName) {
    const std::string fileID = fake.store().createItem("0", "Budget.pdf", "file", "new").item->id;
    writeTextFile(documents() + "/Budget.pdf", "old");
    writeTextFile(documents() + "/Budget 1.pdf", "older");
    const auto file = download(fileID, "Budget.pdf");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->path(), documents() + "/Budget 2.pdf");
    EXPECT_EQ(readTextFile(documents() + "/Budget.pdf"), "old");
    EXPECT_EQ(readTextFile(documents() + "/Budget 1.pdf"), "older");
    EXPECT_EQ(readTextFile(file->path()), "new");
}

TEST_F(BoxTransfersTest, ADownloadThatCannotBecomeAFileInDocumentsEndsWithNothing) {
    const std::string fileID = fake.store().createItem("0", "x.pdf", "file", "payload").item->id;
    const auto homeBefore = sortedNamesIn(TestDataFolderEnvironment::home());
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::string description;
        std::string file;
    } cases[] = {
        {"the parent folder's name", [] {}, "..", fileID},
        {"the folder's own name", [] {}, ".", fileID},
        {"no description", [] {}, "", fileID},
        {"an expired token (401 with a body)",
         [&] { fake.answerNextAPIRequestsWith(1, 401, "Unauthorized"); }, "x.pdf", fileID},
        {"a file that is not there (404)", [] {}, "x.pdf", "999"},
        {"no download host", [&] { fake.downloadServer().stop(); }, "x.pdf", fileID},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.arrange();
        EXPECT_FALSE(download(testCase.file, testCase.description));
        EXPECT_EQ(sortedNamesIn(documents()), (std::vector<std::string>{"Deleted", "ICloud"}));
        EXPECT_EQ(sortedNamesIn(TestDataFolderEnvironment::home()), homeBefore);
    }
}

// The manager's column of the landing table: a "/" in the name is a letter of it, landing inside Documents.
TEST_F(BoxTransfersTest, EachNameLandsAsEveryRoadLandsIt) {
    const std::string fileID = fake.store().createItem("0", "x.mp3", "file", "payload").item->id;
    const auto homeBefore = sortedNamesIn(TestDataFolderEnvironment::home());
    for (const auto& name : landingNameTable()) {
        SCOPED_TRACE(name.serverName);
        const auto before = sortedNamesIn(documents());
        const auto file = download(fileID, name.serverName);
        if (name.landedAs) {
            ASSERT_TRUE(file);
            EXPECT_EQ(file->path(), documents() + "/" + *name.landedAs);
            EXPECT_EQ(readTextFile(file->path()), "payload");
            std::filesystem::remove(file->path());
        } else {
            EXPECT_FALSE(file);
        }
        EXPECT_EQ(sortedNamesIn(documents()), before);
        EXPECT_EQ(sortedNamesIn(TestDataFolderEnvironment::home()), homeBefore);
    }
}

TEST_F(BoxTransfersTest, ADownloadWithoutALengthReportsNoProgressAndStillArrives) {
    fake.setDownloadLength(FakeBoxService::DownloadLength::unannounced);
    const std::string fileID = fake.store().createItem("0", "notes.txt", "file", awkwardBytes()).item->id;
    const auto file = download(fileID, "notes.txt");
    ASSERT_TRUE(file);
    EXPECT_EQ(readTextFile(file->path()), awkwardBytes());
    EXPECT_TRUE(downloadProgress.empty());
}

TEST_F(BoxTransfersTest, AFinishedDownloadAlsoCallsTheUploadCompletionLeftByAnEarlierUpload) {
    int uploadCompletions = 0;
    manager->uploadFile(
        URL::fileURLWithPath(localFile("a.mp3", "a")), "0", token, [](double) {},
        [&](bool) { ++uploadCompletions; });
    ASSERT_TRUE(waitUntil([&] { return uploadCompletions == 1; }));
    const std::string fileID = fake.store().createItem("0", "x.pdf", "file", "x").item->id;
    auto done = startDownload(fileID, "x.pdf");
    ASSERT_TRUE(waitUntil([&] { return uploadCompletions == 2; }));
    EXPECT_TRUE(done->value());
}

TEST_F(BoxTransfersTest, AFolderUploadWaitsTwoSecondsForEachNewFolderAndItsId) {
    ManualTime time;
    std::filesystem::create_directories(local.file("Session/Sub"));
    localFile("Session/a.mp3", "a");
    localFile("Session/b.mp3", "b");
    localFile("Session/Sub/c.mp3", "c");
    manager->uploadFolder(URL::fileURLWithPath(local.file("Session"), true), "0", token);
    ASSERT_TRUE(waitUntil([&] { return createdFolderLines() == 1; }));
    drainCallbackQueue();

    time.advance(1.9);
    EXPECT_EQ(fake.uploadServer().requestCount(), 0u);
    EXPECT_EQ(fake.apiServer().requestCount(), 1u);
    time.advance(0.1);
    ASSERT_TRUE(fake.uploadServer().waitForRequestCount(2, 10));
    ASSERT_TRUE(fake.apiServer().waitForRequestCount(2, 10));
    ASSERT_TRUE(waitUntil([&] { return fake.store().children("0").size() == 1; }));
    const auto session = fake.store().children("0").at(0);
    EXPECT_EQ(session.name, "Session");
    ASSERT_TRUE(waitUntil([&] { return fake.store().children(session.id).size() == 3; }));
    // The client has the sub-folder's id once its answer has been read (the line) and handed on (the drain).
    ASSERT_TRUE(waitUntil([&] { return createdFolderLines() == 2; }));
    drainCallbackQueue();

    time.advance(2.0);
    ASSERT_TRUE(fake.uploadServer().waitForRequestCount(3, 10));
    std::vector<std::string> names;
    std::string subID;
    for (const auto& item : fake.store().children(session.id)) {
        names.push_back(item.name);
        if (item.name == "Sub") subID = item.id;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Sub", "a.mp3", "b.mp3"}));
    ASSERT_TRUE(waitUntil([&] { return fake.store().children(subID).size() == 1; }));
    EXPECT_EQ(fake.store().children(subID)[0].content, "c");

    const auto creation = fake.apiServer().requests()[0];
    EXPECT_EQ(creation.method, "POST");
    EXPECT_EQ(creation.target, "/2.0/folders");
    EXPECT_EQ(nlohmann::json::parse(creation.body),
              nlohmann::json::parse(R"({"name": "Session", "parent": {"id": "0"}})"));
}

TEST_F(BoxTransfersTest, AFolderUploadWhoseIdComesLateWalksWhenItComes) {
    ManualTime time;
    std::filesystem::create_directories(local.file("Late"));
    localFile("Late/a.mp3", "a");
    fake.setResponseDelay(0.3);
    manager->uploadFolder(URL::fileURLWithPath(local.file("Late"), true), "0", token);
    time.advance(2.0);
    EXPECT_EQ(fake.uploadServer().requestCount(), 0u);
    // The id's arrival on the main queue starts the walk; no more time needs to pass.
    EXPECT_TRUE(waitUntil([&] { return fake.uploadServer().requestCount() == 1; }));
}

TEST_F(BoxTransfersTest, AFolderThatCannotBeCreatedUploadsNothingOfItsContents) {
    ManualTime time;
    fake.store().createItem("0", "Taken", "folder");
    std::filesystem::create_directories(local.file("Taken"));
    localFile("Taken/a.mp3", "a");
    manager->uploadFolder(URL::fileURLWithPath(local.file("Taken"), true), "0", token);
    // The refusal (409) is a failure, not a folder made.
    ASSERT_TRUE(waitUntil(
        [&] { return console.contains("❌ Folder creation failed: The server answered with status 409"); }));
    EXPECT_FALSE(console.contains("📁 Folder created:"));
    drainCallbackQueue();
    time.advance(2.0);
    drainCallbackQueue();
    time.advance(0);
    EXPECT_EQ(fake.uploadServer().requestCount(), 0u);
    EXPECT_EQ(fake.apiServer().requestCount(), 1u);
}
