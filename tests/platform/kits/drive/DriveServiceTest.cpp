#include "platform/kits/drive/DriveService.h"

#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ListingLimit.h"
#include "platform/kits/google/GIDSignIn.h"
#include "platform/net/URLError.h"
#include "platform/security/Keychain.h"
#include "support/DataFolderTest.h"
#include "support/GoogleDriveTestSupport.h"
#include "support/ManualTime.h"
#include "support/QueryItemsByName.h"
#include "support/TemporaryFolder.h"
#include "support/UploadFixture.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <thread>

namespace {

// The metadata and media parts of a multipart/related request the fake accepted.
struct Multipart {
    nlohmann::json metadata;
    std::string mediaType;
    std::string media;
};

Multipart multipartOf(const RecordedRequest& request) {
    const std::string contentType = request.header("Content-Type");
    const std::string boundary = contentType.substr(contentType.find("boundary=") + 9);
    const std::string& body = request.body;
    const std::string delimiter = "--" + boundary;
    const auto metadataStart = body.find("\r\n\r\n") + 4;
    const auto metadataEnd = body.find("\r\n" + delimiter, metadataStart);
    const auto mediaHeaders = metadataEnd + 2 + delimiter.size() + 2;
    const auto mediaStart = body.find("\r\n\r\n", mediaHeaders) + 4;
    const auto mediaEnd = body.find("\r\n" + delimiter + "--", mediaStart);
    const std::string headers = body.substr(mediaHeaders, mediaStart - 4 - mediaHeaders);
    return {nlohmann::json::parse(body.substr(metadataStart, metadataEnd - metadataStart)),
            headers.substr(headers.find(": ") + 2), body.substr(mediaStart, mediaEnd - mediaStart)};
}

class DriveServiceTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        google = std::make_unique<GoogleFakeService>();
        service = std::make_shared<DriveService>(google->fake().driveBaseURL());
        service->authorizer = google->signedInUser()->authorizer;
    }
    void TearDown() override {
        service.reset();
        google.reset();
    }

    struct Outcome {
        DriveQueryResult result;
        std::optional<Error> error;
        std::string mediaContent;
        std::string mediaPath;
    };
    DriveService::Completion recorder(Outcome& outcome, int& completions) {
        return [&outcome, &completions](const std::shared_ptr<DriveServiceTicket>&,
                                        const DriveQueryResult& result, const std::optional<Error>& error) {
            EXPECT_TRUE(RunLoop::main().isMainThread());
            outcome.result = result;
            outcome.error = error;
            if (const auto* media = std::get_if<DriveMediaFile>(&result)) {
                outcome.mediaPath = media->path;
                outcome.mediaContent = readTextFile(media->path);
            }
            ++completions;
        };
    }
    Outcome run(const DriveQuery& query) {
        Outcome outcome;
        int completions = 0;
        service->executeQuery(query, recorder(outcome, completions));
        EXPECT_TRUE(RunLoop::main().runUntil([&completions] { return completions > 0; }, 20.0));
        return outcome;
    }
    static DriveQuery listing(const std::string& q, const std::string& fields = "") {
        DriveQuery query = DriveQuery::filesList();
        query.q = q;
        query.fields = fields;
        return query;
    }
    std::string localFile(const std::string& name, const std::string& content) {
        const std::string path = documents() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    RecordedRequest lastDriveRequest() { return google->fake().driveServer().requests().back(); }
    // What the service's upload progress block last heard, and whether it ever counted beyond the file.
    struct UploadProgress {
        std::atomic<std::uint64_t> lastSent = 0;
        std::atomic<std::uint64_t> total = 0;
        std::atomic<bool> beyondFile = false;
    };
    std::shared_ptr<UploadProgress> recordUploadProgress() {
        auto progress = std::make_shared<UploadProgress>();
        service->uploadProgressBlock = [progress](DriveServiceTicket&, std::uint64_t sent,
                                                  std::uint64_t length) {
            if (sent > length) progress->beyondFile = true;
            progress->lastSent = sent;
            progress->total = length;
        };
        return progress;
    }
    std::size_t tokenGrants() {
        std::size_t count = 0;
        for (const auto& request : google->fake().signInServer().requests())
            count += request.path == "/token";
        return count;
    }

    std::unique_ptr<GoogleFakeService> google;
    std::shared_ptr<DriveService> service;
};

// Listings of several pages and answers sent again, with the waits between attempts on the manual clock.
class DriveServicePagesAndRetriesTest : public DriveServiceTest {
  protected:
    void SetUp() override {
        DriveServiceTest::SetUp();
        service->shouldFetchNextPages = true;
        service->retryEnabled = true;
    }

    struct Run {
        Outcome outcome;
        int completions = 0;
        std::vector<TimeInterval> waits;
    };
    // Runs the query to its end, moving the clock through every wait; no request goes out before a wait ends.
    Run runThroughWaits(const DriveQuery& query) {
        Run run;
        service->executeQuery(query, recorder(run.outcome, run.completions));
        RunLoop& loop = RunLoop::main();
        while (loop.runUntil([&] { return run.completions > 0 || loop.nextTimerFireDate(); }, 20.0) &&
               run.completions == 0) {
            const TimeInterval wait = *loop.nextTimerFireDate() - time.now();
            run.waits.push_back(wait);
            const auto requests = driveRequestCount();
            time.advance(wait - 0.01);
            EXPECT_TRUE(loop.nextTimerFireDate());
            EXPECT_EQ(driveRequestCount(), requests);
            time.advance(0.01);
        }
        EXPECT_EQ(run.completions, 1);
        return run;
    }
    std::size_t driveRequestCount() { return google->fake().driveServer().requestCount(); }
    std::vector<std::string> pageTokensSent() {
        std::vector<std::string> tokens;
        for (const auto& request : google->fake().driveServer().requests())
            tokens.push_back(queryItemsByName(request.query)["pageToken"]);
        return tokens;
    }
    static std::vector<std::string> namesOf(const DriveQueryResult& result) {
        std::vector<std::string> names;
        for (const auto& file : *std::get<DriveFileList>(result).files)
            names.push_back(file.name.value_or(""));
        return names;
    }

    ManualTime time;
};

TEST_F(DriveServiceTest, ListsAFolderWithTheSearchTextAndFieldMaskAsGiven) {
    const std::string folder = google->fake().addFolder("root", "Music");
    google->fake().addFile(folder, "take1.mp3", std::string(1'048'576, 'a'));
    google->fake().addFolder(folder, "Old");
    const std::string fields = "files(id,name,mimeType,modifiedTime,size,createdTime)";
    for (const std::string& parent : {std::string("root"), folder}) {
        const auto outcome = run(listing("'" + parent + "' in parents", fields));
        ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
        const auto request = lastDriveRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/drive/v3/files");
        EXPECT_EQ(
            queryItemsByName(request.query),
            (std::map<std::string, std::string>{{"q", "'" + parent + "' in parents"}, {"fields", fields}}));
        EXPECT_TRUE(request.header("Authorization").starts_with("Bearer ya29."));
    }
    const auto outcome = run(listing("'" + folder + "' in parents", fields));
    const auto& list = std::get<DriveFileList>(outcome.result);
    ASSERT_TRUE(list.files);
    ASSERT_EQ(list.files->size(), 2u);
    const DriveFile& file = list.files->at(0);
    EXPECT_EQ(file.name, "take1.mp3");
    EXPECT_EQ(file.size, 1'048'576); // sent as the JSON string "1048576"
    ASSERT_TRUE(file.createdTime);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*file.createdTime), 1709296205);
    EXPECT_TRUE(list.files->at(1).isFolder());
    EXPECT_FALSE(list.files->at(1).size);
}

TEST_F(DriveServiceTest, ANameEndsItsLiteralOnlyWhereItEnds) {
    google->fake().addFile("root", "it's.mp3", "old");
    google->fake().addFile("root", "other.mp3", "other");
    struct Case {
        std::string name;
        std::size_t matches;
    };
    const Case cases[] = {{"it's.mp3", 1}, {"x' or name != '", 0}, {"a\\", 0}, {"other.mp3", 1}};
    for (const auto& item : cases) {
        const std::string q =
            "'root' in parents and name = " + driveQueryLiteral(item.name) + " and trashed = false";
        const auto outcome = run(listing(q));
        ASSERT_FALSE(outcome.error) << item.name << ": " << outcome.error->localizedDescription;
        EXPECT_EQ(std::get<DriveFileList>(outcome.result).files->size(), item.matches) << item.name;
        EXPECT_EQ(queryItemsByName(lastDriveRequest().query)["q"], q);
        EXPECT_FALSE(queryItemsByName(lastDriveRequest().query).count("fields"));
    }
    EXPECT_EQ(driveQueryLiteral("it's.mp3"), R"('it\'s.mp3')");
    EXPECT_EQ(driveQueryLiteral(R"(a\b)"), R"('a\\b')");
}

TEST_F(DriveServiceTest, UploadsAreMultipartAndUpdatesReplaceTheContentOfTheSameItem) {
    const std::string folder = google->fake().addFolder("root", "Music");
    const std::string path = localFile("take1.mp3", std::string(300'000, 'x') + "end");
    DriveFile created;
    created.name = "take1.mp3";
    created.parents = std::vector<std::string>{folder};
    const auto progress = recordUploadProgress();
    auto outcome = run(DriveQuery::filesCreate(
        created, DriveUploadParameters::uploadParametersWithFileURL(path, "application/octet-stream")));
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    auto request = lastDriveRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/upload/drive/v3/files");
    EXPECT_EQ(request.query, "uploadType=multipart");
    auto parts = multipartOf(request);
    EXPECT_EQ(parts.metadata, (nlohmann::json{{"name", "take1.mp3"}, {"parents", {folder}}}));
    EXPECT_EQ(parts.mediaType, "application/octet-stream");
    EXPECT_EQ(parts.media, readTextFile(path));
    EXPECT_EQ(progress->lastSent, 300'003u);
    EXPECT_EQ(progress->total, 300'003u);
    EXPECT_FALSE(progress->beyondFile);
    const std::string id = *std::get<DriveFile>(outcome.result).identifier;
    EXPECT_EQ(google->fake().entry(id)->content, readTextFile(path));

    std::ofstream(path, std::ios::binary) << "new take";
    DriveFile renamed;
    renamed.name = "take1.mp3";
    outcome = run(DriveQuery::filesUpdate(
        renamed, id, DriveUploadParameters::uploadParametersWithFileURL(path, "application/octet-stream")));
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    request = lastDriveRequest();
    EXPECT_EQ(request.method, "PATCH");
    EXPECT_EQ(request.path, "/upload/drive/v3/files/" + id);
    EXPECT_EQ(multipartOf(request).metadata, (nlohmann::json{{"name", "take1.mp3"}}));
    EXPECT_EQ(google->fake().entry(id)->content, "new take");
    EXPECT_EQ(google->fake().childrenNamed(folder, "take1.mp3").size(), 1u);
}

TEST_F(DriveServiceTest, AFileAboveTheThresholdGoesUpAsAResumableUploadThatArrivesWhole) {
    EXPECT_EQ(service->resumableUploadThreshold, 5u * 1024 * 1024);
    service->resumableUploadThreshold = 1'000'000;
    google->fake().setMultipartUploadLimit(1'000'000);
    const std::string folder = google->fake().addFolder("root", "Music");
    const auto progress = recordUploadProgress();
    struct Case {
        std::size_t size;
        std::string uploadType;
    };
    std::string id;
    for (const auto& item :
         {Case{1'000'000, "multipart"}, Case{1'000'001, "resumable"}, Case{2'345'678, "resumable"}}) {
        SCOPED_TRACE(item.size);
        google->fake().driveServer().clearRequests();
        const std::string path = documents() + "/long take.mp3";
        const std::string bytes = writeUploadFixture(path, item.size);
        DriveFile file;
        file.name = "long take.mp3";
        DriveQuery query;
        if (id.empty()) {
            file.parents = std::vector<std::string>{folder};
            query = DriveQuery::filesCreate(
                file, DriveUploadParameters::uploadParametersWithFileURL(path, "audio/mpeg"));
        } else {
            query = DriveQuery::filesUpdate(
                file, id, DriveUploadParameters::uploadParametersWithFileURL(path, "audio/mpeg"));
        }
        const auto outcome = run(query);
        ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
        id = *std::get<DriveFile>(outcome.result).identifier;
        EXPECT_TRUE(google->fake().entry(id)->content == bytes) << "the file arrived changed";
        EXPECT_EQ(google->fake().uploadTypes().back(), item.uploadType);
        EXPECT_EQ(progress->lastSent, item.size);
        EXPECT_EQ(progress->total, item.size);
        EXPECT_FALSE(progress->beyondFile);
        if (item.uploadType == "multipart") continue;

        const auto requests = google->fake().driveServer().requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].method, "PATCH");
        EXPECT_EQ(requests[0].path, "/upload/drive/v3/files/" + id);
        EXPECT_EQ(requests[0].query, "uploadType=resumable");
        EXPECT_EQ(requests[0].header("Content-Type"), "application/json; charset=UTF-8");
        EXPECT_EQ(requests[0].header("X-Upload-Content-Type"), "audio/mpeg");
        EXPECT_EQ(requests[0].header("X-Upload-Content-Length"), std::to_string(item.size));
        EXPECT_EQ(nlohmann::json::parse(requests[0].body), (nlohmann::json{{"name", "long take.mp3"}}));
        EXPECT_EQ(requests[1].method, "PUT");
        EXPECT_EQ(requests[1].path, requests[0].path);
        EXPECT_EQ(queryItemsByName(requests[1].query).at("uploadType"), "resumable");
        EXPECT_EQ(requests[1].bodyLength, item.size);
    }
    EXPECT_EQ(google->fake().childrenNamed(folder, "long take.mp3").size(), 1u);

    // A new item from a resumable upload, with its parent in the metadata.
    const std::string path = documents() + "/second take.mp3";
    const std::string bytes = writeUploadFixture(path, 1'500'000);
    DriveFile second;
    second.name = "second take.mp3";
    second.parents = std::vector<std::string>{folder};
    const auto outcome = run(DriveQuery::filesCreate(
        second, DriveUploadParameters::uploadParametersWithFileURL(path, "audio/mpeg")));
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    const auto made = google->fake().childrenNamed(folder, "second take.mp3");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].content == bytes);
    EXPECT_EQ(google->fake().uploadTypes().back(), "resumable");
}

TEST_F(DriveServiceTest, TheFakeRefusesAMultipartUploadAboveItsLimit) {
    service->resumableUploadThreshold = 2'000'000;
    google->fake().setMultipartUploadLimit(1'000'000);
    const std::string path = documents() + "/long take.mp3";
    writeUploadFixture(path, 1'000'001);
    DriveFile file;
    file.name = "long take.mp3";
    const auto outcome = run(DriveQuery::filesCreate(
        file, DriveUploadParameters::uploadParametersWithFileURL(path, "audio/mpeg")));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, 413);
    EXPECT_TRUE(google->fake().childrenNamed("root", "long take.mp3").empty());
}

TEST_F(DriveServiceTest, MetadataRequestsSendOnlyWhatIsSet) {
    const std::string folder = google->fake().addFolder("root", "Music");
    const std::string file = google->fake().addFile(folder, "take1.mp3", "a");
    struct Case {
        std::string name;
        DriveQuery query;
        std::string method, path;
        std::optional<nlohmann::json> body;
    };
    DriveFile newFolder;
    newFolder.name = "Music2";
    newFolder.mimeType = DriveFile::folderMimeType;
    DriveFile inFolder = newFolder;
    inFolder.parents = std::vector<std::string>{folder};
    DriveFile rename;
    rename.name = "take2.mp3";
    const Case cases[] = {
        {"folder at the root", DriveQuery::filesCreate(newFolder, std::nullopt), "POST", "/drive/v3/files",
         nlohmann::json{{"name", "Music2"}, {"mimeType", DriveFile::folderMimeType}}},
        {"folder inside", DriveQuery::filesCreate(inFolder, std::nullopt), "POST", "/drive/v3/files",
         nlohmann::json{{"name", "Music2"}, {"mimeType", DriveFile::folderMimeType}, {"parents", {folder}}}},
        {"rename", DriveQuery::filesUpdate(rename, file, std::nullopt), "PATCH", "/drive/v3/files/" + file,
         nlohmann::json{{"name", "take2.mp3"}}},
        {"delete", DriveQuery::filesDelete(file), "DELETE", "/drive/v3/files/" + file, std::nullopt},
    };
    for (const auto& item : cases) {
        const auto outcome = run(item.query);
        ASSERT_FALSE(outcome.error) << item.name << ": " << outcome.error->localizedDescription;
        const auto request = lastDriveRequest();
        EXPECT_EQ(request.method, item.method) << item.name;
        EXPECT_EQ(request.path, item.path) << item.name;
        EXPECT_EQ(request.query, "") << item.name;
        if (item.body) {
            EXPECT_EQ(request.header("Content-Type"), "application/json") << item.name;
            EXPECT_EQ(nlohmann::json::parse(request.body), *item.body) << item.name;
        }
    }
    EXPECT_EQ(google->fake().childrenNamed("root", "Music2").size(), 1u);
    EXPECT_EQ(google->fake().childrenNamed(folder, "Music2").size(), 1u);
    EXPECT_FALSE(google->fake().entry(file));
}

TEST_F(DriveServiceTest, MediaStreamsIntoAHiddenFileOfTheFolderAsked) {
    const std::string content(2'000'000, 'm');
    const std::string file = google->fake().addFile("root", "take1.mp3", content);
    DriveQuery query = DriveQuery::filesGetMedia(file);
    query.downloadFolder = documents();
    std::int64_t received = 0;
    bool ended = false;
    Outcome outcome;
    auto ticket =
        service->executeQuery(query, [&](const std::shared_ptr<DriveServiceTicket>&,
                                         const DriveQueryResult& result, const std::optional<Error>& error) {
            outcome.error = error;
            if (const auto* media = std::get_if<DriveMediaFile>(&result)) {
                outcome.mediaPath = media->path;
                outcome.mediaContent = readTextFile(media->path);
            }
            ended = true;
        });
    ticket->setReceivedProgressBlock([&received](std::int64_t, std::int64_t total) { received = total; });
    ASSERT_TRUE(RunLoop::main().runUntil([&ended] { return ended; }, 20.0));
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription;
    EXPECT_EQ(outcome.mediaContent, content);
    EXPECT_EQ(std::filesystem::path(outcome.mediaPath).parent_path(), std::filesystem::path(documents()));
    EXPECT_TRUE(std::filesystem::path(outcome.mediaPath).filename().string().starts_with("."));
    EXPECT_FALSE(std::filesystem::exists(outcome.mediaPath)); // removed once the completion returned
    EXPECT_EQ(received, static_cast<std::int64_t>(content.size()));
    const auto request = lastDriveRequest();
    EXPECT_EQ(request.path, "/drive/v3/files/" + file);
    EXPECT_EQ(request.query, "alt=media");
    EXPECT_TRUE(std::filesystem::is_empty(documents() + "/ICloud"));
}

TEST_F(DriveServiceTest, FailuresDescribeThemselvesWithTheServicesMessage) {
    google->fake().failNextUploads(1, 403, "The user's Drive storage quota has been exceeded.");
    const std::string path = localFile("take1.mp3", "abc");
    DriveFile file;
    file.name = "take1.mp3";
    struct Case {
        std::string name;
        DriveQuery query;
        std::string description;
        int code;
    };
    const Case cases[] = {
        {"refused upload",
         DriveQuery::filesCreate(file,
                                 DriveUploadParameters::uploadParametersWithFileURL(path, "audio/mpeg")),
         "The user's Drive storage quota has been exceeded.", 403},
        {"missing item", DriveQuery::filesDelete("nothere"), "File not found: nothere.", 404},
        {"folder as media", DriveQuery::filesGetMedia(google->fake().addFolder("root", "F")),
         "Only files with binary content can be downloaded. Use Export with Docs Editors files.", 403},
        {"unreadable file",
         DriveQuery::filesCreate(
             file, DriveUploadParameters::uploadParametersWithFileURL(documents() + "/none", "audio/mpeg")),
         "Cannot read " + documents() + "/none", 0},
        // The older browser's MIME type is "application/" and the file's name.
        {"MIME type that would add a header",
         DriveQuery::filesCreate(file, DriveUploadParameters::uploadParametersWithFileURL(
                                           path, "application/take1\r\nX-Injected: 1.mp3")),
         "A multipart header field holds a character a header line cannot carry",
         static_cast<int>(URLErrorCode::badURL)},
    };
    for (const auto& item : cases) {
        const auto outcome = run(item.query);
        ASSERT_TRUE(outcome.error) << item.name;
        EXPECT_EQ(outcome.error->localizedDescription, item.description) << item.name;
        EXPECT_EQ(outcome.error->code, item.code) << item.name;
    }
}

TEST_F(DriveServiceTest, HostileAnswersAreErrorsNotListings) {
    const std::string bodies[] = {
        "{not json",
        R"({"files": {"id": "a"}})",
        R"({"files": [{"id": 7, "name": "a"}]})",
        R"({"files": [{"id": "a", "size": 12}]})",
        R"({"files": [{"id": "a", "size": "-1"}]})",
        R"({"files": [{"id": "a", "createdTime": "yesterday"}]})",
        R"([1, 2])",
    };
    for (const auto& body : bodies) {
        google->fake().driveServer().answerNextRequestsWith(1, 200, body);
        const auto outcome = run(listing("'root' in parents"));
        ASSERT_TRUE(outcome.error) << body;
        EXPECT_EQ(outcome.error->localizedDescription, "The Drive service's answer cannot be read") << body;
    }
}

TEST_F(DriveServiceTest, RequestsGoThroughTheRenewalAndARevokedSignInIsForgotten) {
    google->fake().setAccessTokenLifetime(30); // less than the renewal margin
    service->authorizer = std::make_shared<GIDAuthorizer>(google->configuration(), GIDSignIn::keychainAccount,
                                                          "1", "a@example.com", std::nullopt, std::nullopt,
                                                          google->storeEarlierSignIn());
    for (int round = 0; round < 2; ++round)
        ASSERT_FALSE(run(listing("'root' in parents")).error);
    EXPECT_EQ(tokenGrants(), 2u); // each request found a token about to expire

    google->fake().setAccessTokenLifetime(3599);
    ASSERT_FALSE(run(listing("'root' in parents")).error);
    const auto grants = tokenGrants();
    google->fake().expireAccessTokens();
    const auto requestsBefore = google->fake().driveServer().requestCount();
    ASSERT_FALSE(run(listing("'root' in parents")).error);
    EXPECT_EQ(tokenGrants(), grants + 1);
    EXPECT_EQ(google->fake().driveServer().requestCount(), requestsBefore + 2); // refused, then sent again

    const auto grant = google->fake().signInServer().requests().back();
    auto sent = queryItemsByName(grant.body);
    EXPECT_EQ(sent["grant_type"], "refresh_token");
    EXPECT_EQ(sent["client_id"], google->fake().client().id);

    // A revoked sign-in ends, and its record goes.
    google->fake().revokeRefreshTokens();
    google->fake().expireAccessTokens();
    google->fake().driveServer().clearRequests();
    const auto outcome = run(listing("'root' in parents"));
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->localizedDescription, "Token has been expired or revoked.");
    EXPECT_FALSE(service->authorizer->isValid());
    EXPECT_FALSE(Keychain::shared().stringForAccount(GIDSignIn::keychainAccount));
    EXPECT_EQ(google->fake().driveServer().requestCount(), 1u) << "the refused request, then nothing";
    EXPECT_TRUE(run(listing("'root' in parents")).error);
    EXPECT_EQ(google->fake().driveServer().requestCount(), 1u);
}

TEST_F(DriveServicePagesAndRetriesTest, EveryPageIsGatheredInOrder) {
    google->fake().setPageSize(2);
    struct Case {
        std::size_t files;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {{4, {"", "2"}}, {5, {"", "2", "4"}}};
    for (const auto& item : cases) {
        const std::string folder = google->fake().addFolder("root", "F" + std::to_string(item.files));
        std::vector<std::string> names;
        for (std::size_t at = 0; at < item.files; ++at) {
            names.push_back("take" + std::to_string(at) + ".mp3");
            google->fake().addFile(folder, names.back(), "a");
        }
        google->fake().driveServer().clearRequests();
        const auto run =
            runThroughWaits(listing("'" + folder + "' in parents", "nextPageToken,files(id,name)"));
        ASSERT_FALSE(run.outcome.error) << run.outcome.error->localizedDescription;
        EXPECT_EQ(namesOf(run.outcome.result), names);
        EXPECT_FALSE(std::get<DriveFileList>(run.outcome.result).nextPageToken);
        EXPECT_EQ(pageTokensSent(), item.tokens);
        for (const auto& request : google->fake().driveServer().requests())
            EXPECT_EQ(queryItemsByName(request.query)["q"], "'" + folder + "' in parents");
    }
}

TEST_F(DriveServicePagesAndRetriesTest, PagesCountTogetherTowardTheListingCap) {
    google->fake().setPageSize(2);
    const std::string folder = google->fake().addFolder("root", "Many");
    for (int at = 0; at < 9; ++at)
        google->fake().addFile(folder, "take" + std::to_string(at) + ".mp3", "a");
    struct Case {
        ListingLimit limit;
        std::string told;
        std::size_t pages;
    };
    const Case cases[] = {{{1 << 20, 5, 100}, "it went past 5 entries", 3},
                          {{1 << 20, 100, 2}, "it went past 2 pages", 3},
                          {{1, 100, 100}, "it went past 1 bytes", 1}};
    for (const auto& item : cases) {
        SCOPED_TRACE(item.told);
        const ListingLimit previous = ListingLimit::setCurrent(item.limit);
        google->fake().driveServer().clearRequests();
        const auto run =
            runThroughWaits(listing("'" + folder + "' in parents", "nextPageToken,files(id,name)"));
        ListingLimit::setCurrent(previous);
        ASSERT_TRUE(run.outcome.error);
        EXPECT_EQ(run.outcome.error->localizedDescription,
                  std::string(ListingCount::passedTextStart) + ": " + item.told);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(run.outcome.result));
        EXPECT_EQ(google->fake().driveServer().requestCount(), item.pages)
            << "no page asked for after the cap";
    }
}

TEST_F(DriveServicePagesAndRetriesTest, ARepeatedPageTokenEndsTheListing) {
    google->fake().driveServer().answerNextRequestsWith(
        2, 200, R"({"files": [{"id": "a", "name": "a.mp3"}], "nextPageToken": "again"})");
    const auto run = runThroughWaits(listing("'root' in parents", "nextPageToken,files(id,name)"));
    ASSERT_TRUE(run.outcome.error);
    EXPECT_EQ(run.outcome.error->localizedDescription, "The Drive service repeated a page token");
    EXPECT_EQ(run.outcome.error->code, 0);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(run.outcome.result));
    EXPECT_EQ(pageTokensSent(), (std::vector<std::string>{"", "again"}));
}

TEST_F(DriveServicePagesAndRetriesTest, BusyAnswersAreSentAgainAfterOneThenTwoSeconds) {
    google->fake().addFile("root", "take1.mp3", "a");
    struct Case {
        int status;
        int failures;
        std::vector<TimeInterval> waits;
        int code; // 0: the listing arrives
    };
    const Case cases[] = {
        {503, 1, {1}, 0}, {429, 2, {1, 2}, 0}, {500, 3, {1, 2}, 500}, {503, 3, {1, 2}, 503}};
    for (const auto& item : cases) {
        google->fake().driveServer().clearRequests();
        google->fake().driveServer().answerNextRequestsWith(item.failures, item.status,
                                                            R"({"error": {"code": 1, "message": "Busy"}})");
        const auto run = runThroughWaits(listing("'root' in parents"));
        ASSERT_EQ(run.waits.size(), item.waits.size()) << item.status;
        for (std::size_t at = 0; at < run.waits.size(); ++at)
            EXPECT_NEAR(run.waits[at], item.waits[at], 0.001);
        EXPECT_EQ(driveRequestCount(), item.waits.size() + 1) << item.status;
        if (item.code == 0) {
            ASSERT_FALSE(run.outcome.error) << item.status;
            EXPECT_EQ(namesOf(run.outcome.result), std::vector<std::string>{"take1.mp3"});
        } else {
            ASSERT_TRUE(run.outcome.error) << item.status;
            EXPECT_EQ(run.outcome.error->code, item.code);
            EXPECT_EQ(run.outcome.error->localizedDescription, "Busy");
        }
    }
}

TEST_F(DriveServicePagesAndRetriesTest, RefusalsAndUnreadableAnswersAreNotSentAgain) {
    struct Case {
        int status;
        std::string body;
        int code;
    };
    const Case cases[] = {{404, "", 404}, {400, "", 400}, {200, "{not json", 200}};
    for (const auto& item : cases) {
        google->fake().driveServer().clearRequests();
        google->fake().driveServer().answerNextRequestsWith(1, item.status, item.body);
        const auto run = runThroughWaits(listing("'root' in parents"));
        ASSERT_TRUE(run.outcome.error) << item.status;
        EXPECT_EQ(run.outcome.error->code, item.code);
        EXPECT_TRUE(run.waits.empty()) << item.status;
        EXPECT_EQ(driveRequestCount(), 1u) << item.status;
    }
}

TEST_F(DriveServicePagesAndRetriesTest, UploadsAndDownloadsAreSentAgainWhole) {
    const std::string path = localFile("take1.mp3", std::string(100'000, 'x') + "end");
    google->fake().failNextUploads(1, 429, "Rate Limit Exceeded");
    DriveFile file;
    file.name = "take1.mp3";
    auto run = runThroughWaits(DriveQuery::filesCreate(
        file, DriveUploadParameters::uploadParametersWithFileURL(path, "audio/mpeg")));
    ASSERT_FALSE(run.outcome.error) << run.outcome.error->localizedDescription;
    const auto uploads = google->fake().driveServer().requests();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(multipartOf(uploads[0]).media, readTextFile(path));
    EXPECT_EQ(multipartOf(uploads[1]).media, readTextFile(path));
    EXPECT_EQ(google->fake().childrenNamed("root", "take1.mp3").size(), 1u);

    const std::string id = *std::get<DriveFile>(run.outcome.result).identifier;
    google->fake().driveServer().clearRequests();
    google->fake().driveServer().answerNextRequestsWith(2, 502, "partial");
    DriveQuery media = DriveQuery::filesGetMedia(id);
    media.downloadFolder = documents();
    const auto before = std::distance(std::filesystem::directory_iterator(documents()), {});
    run = runThroughWaits(media);
    ASSERT_FALSE(run.outcome.error) << run.outcome.error->localizedDescription;
    EXPECT_EQ(run.outcome.mediaContent, readTextFile(path));
    EXPECT_EQ(driveRequestCount(), 3u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documents()), {}), before);
}

TEST_F(DriveServicePagesAndRetriesTest, CancellingDuringAWaitEndsOnceWithoutAnotherRequest) {
    google->fake().driveServer().answerNextRequestsWith(1, 503);
    Outcome outcome;
    int completions = 0;
    auto ticket = service->executeQuery(listing("'root' in parents"), recorder(outcome, completions));
    RunLoop& loop = RunLoop::main();
    ASSERT_TRUE(loop.runUntil([&loop] { return loop.nextTimerFireDate().has_value(); }, 20.0));
    ticket->cancel();
    ASSERT_TRUE(loop.runUntil([&completions] { return completions > 0; }, 20.0));
    time.advance(3);
    loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_TRUE(hasURLErrorCode(*outcome.error, URLErrorCode::cancelled));
    EXPECT_EQ(driveRequestCount(), 1u);
}

TEST_F(DriveServicePagesAndRetriesTest, ConcurrencyACancelRacingTheEndOfAWaitEndsOnce) {
    for (int round = 0; round < 5; ++round) {
        google->fake().driveServer().answerNextRequestsWith(1, 503);
        Outcome outcome;
        int completions = 0;
        auto ticket = service->executeQuery(listing("'root' in parents"), recorder(outcome, completions));
        RunLoop& loop = RunLoop::main();
        ASSERT_TRUE(loop.runUntil([&loop] { return loop.nextTimerFireDate().has_value(); }, 20.0));
        std::thread canceller([ticket] { ticket->cancel(); });
        time.advance(1);
        canceller.join();
        ASSERT_TRUE(loop.runUntil([&completions] { return completions > 0; }, 20.0));
        loop.runUntil([] { return false; }, 0.1);
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(!outcome.error || hasURLErrorCode(*outcome.error, URLErrorCode::cancelled));
    }
}

TEST_F(DriveServicePagesAndRetriesTest, WithTheFlagsOffOnePageAndOneAttempt) {
    service->shouldFetchNextPages = false;
    service->retryEnabled = false;
    google->fake().setPageSize(2);
    for (int at = 0; at < 3; ++at)
        google->fake().addFile("root", "take" + std::to_string(at) + ".mp3", "a");
    auto run = runThroughWaits(listing("'root' in parents", "nextPageToken,files(id,name)"));
    ASSERT_FALSE(run.outcome.error);
    EXPECT_EQ(namesOf(run.outcome.result), (std::vector<std::string>{"take0.mp3", "take1.mp3"}));
    EXPECT_EQ(std::get<DriveFileList>(run.outcome.result).nextPageToken, "2");

    google->fake().driveServer().answerNextRequestsWith(1, 503);
    run = runThroughWaits(listing("'root' in parents"));
    ASSERT_TRUE(run.outcome.error);
    EXPECT_EQ(run.outcome.error->code, 503);
    EXPECT_TRUE(run.waits.empty());
    EXPECT_EQ(driveRequestCount(), 2u);
}

} // namespace
