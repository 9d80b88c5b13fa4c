#include "DBKitTest.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/security/Keychain.h"
#include "support/TemporaryFolder.h"
#include "support/UploadFixture.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>

namespace {

class DBUserClientTest : public DBKitTest {
  protected:
    void SetUp() override {
        DBKitTest::SetUp();
        client = signedInClient();
        ASSERT_TRUE(client);
    }

    std::optional<DBRequestError>
    listFolder(const std::string& path, std::optional<DBUserClient::ListFolderResult>* listing = nullptr) {
        bool done = false;
        std::optional<DBRequestError> failure;
        client->listFolder(path, [&](std::optional<DBUserClient::ListFolderResult> result,
                                     std::optional<DBRequestError> error) {
            if (listing) *listing = std::move(result);
            failure = std::move(error);
            done = true;
        });
        EXPECT_TRUE(runUntil([&done] { return done; }));
        return failure;
    }
    std::optional<DBRequestError>
    waitForMetadata(const std::function<void(DBUserClient::MetadataCompletion)>& start) {
        bool done = false;
        std::optional<DBRequestError> failure;
        start([&](std::optional<DBMetadata>, std::optional<DBRequestError> error) {
            failure = std::move(error);
            done = true;
        });
        EXPECT_TRUE(runUntil([&done] { return done; }));
        return failure;
    }
    std::string localFile(const std::string& name, const std::string& content) {
        const std::string path = folder.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    std::shared_ptr<DBUserClient> client;
    TemporaryFolder folder;
};

TEST_F(DBUserClientTest, EachRouteGoesToItsHostWithItsHeadersAndBody) {
    fake().addFile("/Köln.mp3", "old");
    const std::string bearer = "Bearer " + *client->accessToken();
    EXPECT_FALSE(listFolder(""));
    EXPECT_FALSE(waitForMetadata([&](auto done) {
        client->upload("/Köln.mp3", DBWriteMode::overwrite, true, false,
                       URL::fileURLWithPath(localFile("a.mp3", "new bytes")), done);
    }));
    bool downloaded = false;
    std::string downloadedBytes;
    client->download("/köln.mp3", [&](std::optional<DBMetadata> metadata, std::optional<URL> location,
                                      std::optional<DBRequestError> error) {
        EXPECT_FALSE(error);
        EXPECT_EQ(metadata->name, "Köln.mp3");
        std::ifstream file(location->path(), std::ios::binary);
        downloadedBytes.assign(std::istreambuf_iterator<char>(file), {});
        downloaded = true;
    });
    ASSERT_TRUE(runUntil([&] { return downloaded; }));
    EXPECT_EQ(downloadedBytes, "new bytes");
    EXPECT_FALSE(waitForMetadata([&](auto done) { client->createFolder("/New", false, done); }));
    EXPECT_FALSE(
        waitForMetadata([&](auto done) { client->move("/köln.mp3", "/New/take.mp3", false, done); }));
    EXPECT_FALSE(waitForMetadata([&](auto done) { client->deleteItem("/new/take.mp3", done); }));

    struct Expected {
        LocalHTTPServer* server;
        std::string path;
        std::string argumentHeader; // Dropbox-API-Arg, or "" for an RPC route
        std::string body;           // the JSON body of an RPC route, or the upload's bytes
    };
    const Expected expected[] = {
        {&fake().apiServer(), "/2/files/list_folder", "", R"({"path":""})"},
        {&fake().contentServer(), "/2/files/upload",
         R"({"path":"/K\u00f6ln.mp3","mode":"overwrite","autorename":true,"mute":false,"strict_conflict":false})",
         "new bytes"},
        {&fake().contentServer(), "/2/files/download", R"({"path":"/k\u00f6ln.mp3"})", ""},
        {&fake().apiServer(), "/2/files/create_folder_v2", "", R"({"path":"/New","autorename":false})"},
        {&fake().apiServer(), "/2/files/move_v2", "",
         R"({"from_path":"/köln.mp3","to_path":"/New/take.mp3","allow_shared_folder":false,"autorename":false,"allow_ownership_transfer":false})"},
        {&fake().apiServer(), "/2/files/delete_v2", "", R"({"path":"/new/take.mp3"})"},
    };
    std::vector<RecordedRequest> api = fake().apiServer().requests();
    std::vector<RecordedRequest> content = fake().contentServer().requests();
    std::size_t apiAt = 0, contentAt = 0;
    for (const auto& route : expected) {
        const bool onAPI = route.server == &fake().apiServer();
        ASSERT_LT(onAPI ? apiAt : contentAt, (onAPI ? api : content).size()) << route.path;
        const auto& request = onAPI ? api[apiAt++] : content[contentAt++];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, route.path);
        EXPECT_EQ(request.header("Authorization"), bearer) << route.path;
        EXPECT_EQ(request.body, route.body) << route.path;
        if (onAPI) {
            EXPECT_EQ(request.header("Content-Type"), "application/json") << route.path;
            EXPECT_FALSE(request.hasHeader("Dropbox-API-Arg"));
        } else {
            EXPECT_EQ(request.header("Dropbox-API-Arg"), route.argumentHeader) << route.path;
        }
    }
    EXPECT_EQ(content[0].header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(fake().entry("/New"), (FakeDropbox::Entry{"/New", true, ""}));
    EXPECT_FALSE(fake().entry("/köln.mp3"));
}

TEST_F(DBUserClientTest, TheListingReadsFilesFoldersAndDeletedEntries) {
    fake().addFolder("/Sub");
    fake().addFile("/song.mp3", "12345");
    std::optional<DBUserClient::ListFolderResult> listing;
    ASSERT_FALSE(listFolder("", &listing));
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->entries.size(), 2u);
    EXPECT_EQ(listing->entries[0].kind, DBMetadata::Kind::folder);
    EXPECT_EQ(listing->entries[0].pathLower, "/sub");
    EXPECT_EQ(listing->entries[1].kind, DBMetadata::Kind::file);
    EXPECT_EQ(listing->entries[1].size, 5u);
    EXPECT_EQ(timeIntervalSince1970(*listing->entries[1].serverModified), 1709296205);
    EXPECT_FALSE(listing->hasMore);
}

TEST_F(DBUserClientTest, ErrorsAreDecodedIntoTheirKinds) {
    struct Case {
        int status;
        std::string body;
        DBRequestError::Kind kind;
        std::string text;
    };
    const Case cases[] = {
        {409, R"({"error_summary":"path/not_found/..","error":{".tag":"path","path":{".tag":"not_found"}}})",
         DBRequestError::Kind::route, "path/not_found/.."},
        {400, "Error in call to API function \"files/list_folder\": bad path", DBRequestError::Kind::badInput,
         "Error in call to API function \"files/list_folder\": bad path"},
        {403, R"({"error_summary":"no_permission/","error":{".tag":"no_permission"}})",
         DBRequestError::Kind::access, "no_permission/"},
        {429, R"({"error_summary":"too_many_requests/","error":{"reason":{".tag":"too_many_requests"}}})",
         DBRequestError::Kind::rateLimit, "too_many_requests/"},
        {500, "", DBRequestError::Kind::internalServerError, "The service answered HTTP 500"},
        {503, "Service Unavailable", DBRequestError::Kind::http, "Service Unavailable"},
    };
    for (const auto& item : cases) {
        fake().apiServer().answerNextRequestsWith(1, item.status, item.body);
        const auto error = listFolder("");
        ASSERT_TRUE(error) << item.status;
        EXPECT_EQ(error->kind, item.kind) << item.status;
        EXPECT_EQ(error->statusCode, item.status);
        EXPECT_EQ(error->text, item.text) << item.status;
    }
    auto missing = listFolder("/missing");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->kind, DBRequestError::Kind::route);
    EXPECT_EQ(missing->pathError, "not_found");

    fake().setListingFault(FakeDropbox::ListingFault::malformedJSON);
    EXPECT_EQ(listFolder("")->kind, DBRequestError::Kind::client);
    fake().setListingFault(FakeDropbox::ListingFault::wrongTypes);
    EXPECT_EQ(listFolder("")->kind, DBRequestError::Kind::client);

    fake().apiServer().stop();
    const auto refused = listFolder("");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, DBRequestError::Kind::client);
    EXPECT_EQ(refused->statusCode, 0);
}

TEST_F(DBUserClientTest, RequestsGoThroughTheRenewalAndARevokedSignInIsForgotten) {
    const auto before = client->accessToken();
    fake().expireAccessTokens();
    EXPECT_FALSE(listFolder(""));
    auto requests = fake().apiServer().requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].path, "/2/files/list_folder");
    EXPECT_EQ(requests[1].path, "/oauth2/token");
    EXPECT_NE(requests[1].body.find("grant_type=refresh_token"), std::string::npos);
    EXPECT_EQ(requests[2].path, "/2/files/list_folder");
    EXPECT_NE(client->accessToken(), before);
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer " + *client->accessToken());
    EXPECT_EQ(Keychain::shared().stringForAccount(DBUserClient::accessTokenAccount), client->accessToken());

    // A refresh token the service no longer takes: an authorization error, and the sign-in is gone from
    // the client, the keychain and the kit, so the screen signs in again.
    fake().expireAccessTokens();
    fake().revokeRefreshTokens();
    fake().apiServer().clearRequests();
    const auto error = listFolder("");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, DBRequestError::Kind::authorization);
    EXPECT_EQ(fake().apiServer().requestCount(), 2u);
    EXPECT_FALSE(client->accessToken());
    EXPECT_FALSE(Keychain::shared().stringForAccount(DBUserClient::accessTokenAccount));
    EXPECT_FALSE(Keychain::shared().stringForAccount(DBUserClient::refreshTokenAccount));
    EXPECT_FALSE(DBClientsManager::authorizedClient());
    EXPECT_TRUE(listFolder(""));
    EXPECT_EQ(fake().apiServer().requestCount(), 2u) << "nothing sent with forgotten tokens";
}

TEST_F(DBUserClientTest, AnUnreadableFileFailsItsUpload) {
    const std::string missing = folder.path() + "/missing.mp3";
    const auto error = waitForMetadata([&](auto done) {
        client->upload("/missing.mp3", DBWriteMode::overwrite, true, false, URL::fileURLWithPath(missing),
                       done);
    });
    ASSERT_TRUE(error);
    EXPECT_FALSE(fake().entry("/missing.mp3"));
}

// The client with small upload limits, so that a file of a few hundred kilobytes takes the session road.
std::shared_ptr<DBUserClient> clientWithUploadLimit(const DBAppConfiguration& base,
                                                    const DBUserClient& signedIn, std::int64_t limit,
                                                    std::int64_t chunkBytes) {
    DBAppConfiguration configuration = base;
    configuration.uploadRequestLimit = limit;
    configuration.uploadSessionChunkBytes = chunkBytes;
    return std::make_shared<DBUserClient>(
        configuration, signedIn.accessToken(),
        Keychain::shared().stringForAccount(DBUserClient::refreshTokenAccount));
}

TEST_F(DBUserClientTest, AFileAboveTheRequestLimitGoesUpInASessionOfRangesThatArriveWhole) {
    fake().setUploadRequestLimit(1'000'000);
    auto limited = clientWithUploadLimit(service->configuration(), *client, 1'000'000, 300'000);
    const nlohmann::json commit = {{"path", "/Long take.mp3"},
                                   {"mode", "overwrite"},
                                   {"autorename", true},
                                   {"mute", false},
                                   {"strict_conflict", false}};
    struct Step {
        std::string route;
        std::size_t offset;
        std::size_t bytes;
    };
    struct Case {
        std::size_t size;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {1'000'000, {{"upload", 0, 1'000'000}}},
        {1'234'567,
         {{"upload_session/start", 0, 300'000},
          {"upload_session/append_v2", 300'000, 300'000},
          {"upload_session/append_v2", 600'000, 300'000},
          {"upload_session/append_v2", 900'000, 300'000},
          {"upload_session/finish", 1'200'000, 34'567}}},
        {1'200'000,
         {{"upload_session/start", 0, 300'000},
          {"upload_session/append_v2", 300'000, 300'000},
          {"upload_session/append_v2", 600'000, 300'000},
          {"upload_session/finish", 900'000, 300'000}}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.size);
        fake().removeFile("/Long take.mp3");
        fake().contentServer().clearRequests();
        const std::string path = folder.path() + "/long.mp3";
        const std::string bytes = writeUploadFixture(path, item.size);
        std::shared_ptr<NSProgress> progress;
        EXPECT_FALSE(waitForMetadata([&](auto done) {
            progress = limited->upload("/Long take.mp3", DBWriteMode::overwrite, true, false,
                                       URL::fileURLWithPath(path), done);
        }));
        const auto stored = fake().entry("/Long take.mp3");
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->content == bytes) << "the file arrived changed";
        EXPECT_EQ(progress->completedUnitCount(), static_cast<std::int64_t>(item.size));
        EXPECT_EQ(progress->fractionCompleted(), 1.0);

        const auto requests = fake().contentServer().requests();
        ASSERT_EQ(requests.size(), item.steps.size());
        std::string sessionID;
        for (std::size_t index = 0; index < requests.size(); ++index) {
            const auto& step = item.steps[index];
            SCOPED_TRACE(step.route);
            EXPECT_EQ(requests[index].path, "/2/files/" + step.route);
            EXPECT_EQ(requests[index].bodyLength, step.bytes);
            EXPECT_EQ(requests[index].header("Content-Type"), "application/octet-stream");
            const auto argument = nlohmann::json::parse(requests[index].header("Dropbox-API-Arg"));
            if (step.route == "upload") {
                EXPECT_EQ(argument, commit);
            } else if (step.route == "upload_session/start") {
                EXPECT_EQ(argument, nlohmann::json({{"close", false}}));
            } else {
                if (sessionID.empty()) sessionID = argument["cursor"]["session_id"];
                EXPECT_EQ(argument["cursor"],
                          nlohmann::json({{"session_id", sessionID}, {"offset", step.offset}}));
                if (step.route == "upload_session/finish") {
                    EXPECT_EQ(argument["commit"], commit);
                }
            }
        }
    }
}

TEST_F(DBUserClientTest, TheFakeRefusesASingleRequestAboveItsLimitAsTheServiceDoes) {
    fake().setUploadRequestLimit(1'000'000);
    auto unlimited = clientWithUploadLimit(service->configuration(), *client, 2'000'000, 2'000'000);
    const std::string path = folder.path() + "/long.mp3";
    writeUploadFixture(path, 1'000'001);
    const auto error = waitForMetadata([&](auto done) {
        unlimited->upload("/long.mp3", DBWriteMode::overwrite, true, false, URL::fileURLWithPath(path), done);
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode, 409);
    EXPECT_EQ(error->text, "payload_too_large/..");
    EXPECT_FALSE(fake().entry("/long.mp3"));
}

TEST_F(DBUserClientTest, ASessionRequestRefusedForAnExpiredTokenIsSentAgainAfterTheRenewal) {
    fake().setUploadRequestLimit(1'000'000);
    auto limited = clientWithUploadLimit(service->configuration(), *client, 1'000'000, 400'000);
    const std::string path = folder.path() + "/long.mp3";
    const std::string bytes = writeUploadFixture(path, 1'000'001);
    fake().expireAccessTokens();
    EXPECT_FALSE(waitForMetadata([&](auto done) {
        limited->upload("/long.mp3", DBWriteMode::add, false, false, URL::fileURLWithPath(path), done);
    }));
    const auto stored = fake().entry("/long.mp3");
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->content == bytes);
    const auto requests = fake().contentServer().requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].path, "/2/files/upload_session/start");
    EXPECT_EQ(requests[1].path, "/2/files/upload_session/start");
    EXPECT_NE(requests[0].header("Authorization"), requests[1].header("Authorization"));
}

TEST_F(DBUserClientTest, TheFakeRefusesSessionRequestsAtAnOffsetItDoesNotHold) {
    httplib::Client content(fake().contentServer().baseURL());
    const httplib::Headers bearer = {{"Authorization", "Bearer " + *client->accessToken()}};
    const auto send = [&](const std::string& route, const nlohmann::json& argument, const std::string& body) {
        httplib::Headers headers = bearer;
        headers.emplace("Dropbox-API-Arg", argument.dump());
        return content.Post("/2/files/" + route, headers, body, "application/octet-stream");
    };
    const auto started = send("upload_session/start", {{"close", false}}, "abc");
    ASSERT_TRUE(started);
    ASSERT_EQ(started->status, 200);
    const std::string session = nlohmann::json::parse(started->body)["session_id"];
    const auto cursor = [&session](std::size_t offset) {
        return nlohmann::json{{"session_id", session}, {"offset", offset}};
    };
    const auto wrong = send("upload_session/append_v2", {{"cursor", cursor(2)}, {"close", false}}, "de");
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->status, 409);
    EXPECT_EQ(nlohmann::json::parse(wrong->body)["error"],
              (nlohmann::json{{".tag", "incorrect_offset"}, {"correct_offset", 3}}));
    EXPECT_EQ(send("upload_session/append_v2", {{"cursor", cursor(3)}, {"close", false}}, "de")->status, 200);
    const nlohmann::json commit = {{"path", "/five.mp3"}, {"mode", "add"}};
    const auto late = send("upload_session/finish", {{"cursor", cursor(3)}, {"commit", commit}}, "f");
    EXPECT_EQ(late->status, 409);
    EXPECT_EQ(nlohmann::json::parse(late->body)["error"]["lookup_failed"]["correct_offset"], 5);
    EXPECT_EQ(send("upload_session/finish", {{"cursor", cursor(5)}, {"commit", commit}}, "f")->status, 200);
    EXPECT_EQ(fake().entry("/five.mp3")->content, "abcdef");
    const auto after = send("upload_session/append_v2", {{"cursor", cursor(6)}, {"close", false}}, "g");
    EXPECT_EQ(after->status, 409);
    EXPECT_EQ(nlohmann::json::parse(after->body)["error"][".tag"], "not_found");
}

} // namespace
