/*
 * Drives each BoxManager operation against the fake Box service that BoxServiceTest starts. For
 * each one it checks the exact HTTP request sent, which answers count as success, the console line
 * logged, and how expired tokens, bad ids, bad names and an unreachable server are handled. The
 * fixture signs in once per test and seeds a folder and a file under the root "0". Each helper
 * starts an asynchronous call, waits on a shared Awaited for its completion, and returns whatever
 * the completion delivered. Tests then read the API server's recorded requests and the last
 * console line to see what happened.
 */
#include "BoxTestSupport.h"

#include "cloud/box/BoxManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/security/Keychain.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Entries = std::optional<std::vector<BoxEntry>>;

class BoxManagerTest : public BoxServiceTest {
  protected:
    // Every test starts with a fresh access token, a folder and a five-byte file "la la" under the
    // root. folderID and fileID keep the ids the store assigned, so the cases refer to them
    // instead of to fixed ids.
    void SetUp() override {
        BoxServiceTest::SetUp();
        token = signIn().accessToken;
        folderID = fake.store().createItem("0", "Folder", "folder").item->id;
        fileID = fake.store().createItem("0", "Song.MP3", "file", "la la").item->id;
    }

    // A bound, not a pause: the wait ends when the listing does. Reading a listing of tens of megabytes
    // can take half a minute on a loaded machine.
    Entries list(const std::string& folder, BoxListingRetry retry = BoxListingRetry::none) {
        // The completion holds a shared_ptr to the Awaited, so the object stays alive even if the
        // completion runs after a failed wait has returned.
        auto outcome = std::make_shared<Awaited<Entries>>();
        manager->listFolderItems(token, folder, retry,
                                 [outcome](const Entries& entries) { outcome->set(entries); });
        EXPECT_TRUE(outcome->wait(120));
        // Listing completions are expected off the main thread, while the create-folder completion
        // below is expected on it.
        EXPECT_FALSE(outcome->cameOnMainThread());
        return outcome->value();
    }

    std::pair<bool, std::optional<BoxEntry>> createFolder(const std::string& name,
                                                          const std::string& parent) {
        auto outcome = std::make_shared<Awaited<std::pair<bool, std::optional<BoxEntry>>>>();
        manager->createFolder(name, parent, token,
                              [outcome](bool success, const std::optional<BoxEntry>& folder) {
                                  outcome->set({success, folder});
                              });
        // No bound is passed here, so the Awaited's default wait applies, as in the other helpers
        // except the listing.
        EXPECT_TRUE(outcome->wait());
        EXPECT_TRUE(outcome->cameOnMainThread());
        return outcome->value();
    }

    // An empty optional means no usable link; the tests expect one for unknown ids and for answers
    // whose link is not a URL.
    std::optional<URL> embedLink(const std::string& file) {
        auto outcome = std::make_shared<Awaited<std::optional<URL>>>();
        manager->getEmbedLink(file, token, [outcome](const std::optional<URL>& link) { outcome->set(link); });
        EXPECT_TRUE(outcome->wait());
        return outcome->value();
    }

    // The completion returns success together with the name the manager sent, which may carry an
    // extension it added from the current name.
    std::pair<bool, std::string> rename(const std::string& file, const std::string& current,
                                        const std::string& next) {
        auto outcome = std::make_shared<Awaited<std::pair<bool, std::string>>>();
        manager->renameFile(file, current, next, token, [outcome](bool success, const std::string& sent) {
            outcome->set({success, sent});
        });
        EXPECT_TRUE(outcome->wait());
        return outcome->value();
    }

    bool deleteFile(const std::string& file) {
        return success([&](auto done) { manager->deleteFile(file, token, done); });
    }

    bool deleteFolder(const std::string& folder, BoxFolderDeletion deletion) {
        return success([&](auto done) { manager->deleteFolder(folder, token, deletion, done); });
    }

    bool revoke(const std::string& revoked, const std::string& secret) {
        // The client id always comes from the fake client, and the secret is a parameter so a test
        // can send a wrong one.
        return success([&](auto done) { manager->revokeToken(revoked, fake.client().id, secret, done); });
    }

    // start receives the completion and must pass it to the manager; the result is the bool the
    // manager reported, read after the default wait.
    bool success(const std::function<void(BoxManager::SuccessCompletion)>& start) {
        auto outcome = std::make_shared<Awaited<bool>>();
        start([outcome](bool succeeded) { outcome->set(succeeded); });
        EXPECT_TRUE(outcome->wait());
        return outcome->value();
    }

    RecordedRequest lastAPIRequest() {
        const auto requests = fake.apiServer().requests();
        // An empty RecordedRequest is returned when nothing was sent, so field comparisons fail on
        // their values instead of calling back() on an empty vector.
        return requests.empty() ? RecordedRequest{} : requests.back();
    }

    std::shared_ptr<BoxManager> manager = std::make_shared<BoxManager>();
    std::string token;
    std::string folderID;
    std::string fileID;
};

// Splits a form body into its name and value pairs in order; the revoke test depends on percent
// escapes being decoded here to get "x&token=y" back as one value.
std::vector<URLQueryItem> formOf(const std::string& body) {
    return queryItemsFromQuery(body);
}

} // namespace

// Each operation must cause exactly one API request, with the expected method, target, bearer
// header, content type and body.
TEST_F(BoxManagerTest, EachOperationSendsItsRequest) {
    const struct {
        const char* name;
        std::function<void()> run;
        std::string method;
        std::string target; // FOLDER and FILE stand for the ids
        bool bearer;
        std::string contentType;
        std::string body; // JSON compared as parsed; "" for none
    } cases[] = {
        {"list", [&] { list("0"); }, "GET",
         "/2.0/folders/0/items?fields=name,size,created_at,modified_at,type", true, "", ""},
        {"create", [&] { createFolder("Tapes", folderID); }, "POST", "/2.0/folders", true, "application/json",
         R"({"name": "Tapes", "parent": {"id": "FOLDER_ID"}})"},
        {"embed link", [&] { embedLink(fileID); }, "GET", "/2.0/files/FILE_ID?fields=expiring_embed_link",
         true, "", ""},
        {"rename", [&] { rename(fileID, "Song.MP3", "take2"); }, "PUT", "/2.0/files/FILE_ID", true,
         "application/json", R"({"name": "take2.MP3"})"},
        {"delete a file", [&] { deleteFile(fileID); }, "DELETE", "/2.0/files/FILE_ID", true, "", ""},
        {"delete a folder with its contents", [&] { deleteFolder(folderID, BoxFolderDeletion::recursive); },
         "DELETE", "/2.0/folders/FOLDER_ID?recursive=true", true, "", ""},
        {"delete an empty folder", [&] { deleteFolder(folderID, BoxFolderDeletion::onlyIfEmpty); }, "DELETE",
         "/2.0/folders/FOLDER_ID", true, "", ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets a new folder, because the deletion cases remove theirs and later cases
        // still need a folder that exists.
        folderID =
            fake.store().createItem("0", std::string("Folder for ") + testCase.name, "folder").item->id;
        // Swaps each mark for the real id, searching again from the start after every replacement
        // until none is left. For example, "/2.0/files/FILE_ID" with fileID "12" becomes
        // "/2.0/files/12".
        const auto replaceIDs = [&](std::string text) {
            for (const auto& [mark, id] :
                 {std::pair{std::string("FOLDER_ID"), folderID}, std::pair{std::string("FILE_ID"), fileID}})
                for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark))
                    text.replace(at, mark.size(), id);
            return text;
        };
        const std::size_t before = fake.apiServer().requestCount();
        testCase.run();
        // ASSERT returns from the whole test, skipping the remaining cases, because otherwise the
        // last request could belong to an earlier case.
        ASSERT_EQ(fake.apiServer().requestCount(), before + 1);
        const RecordedRequest request = lastAPIRequest();
        EXPECT_EQ(request.method, testCase.method);
        EXPECT_EQ(request.target, replaceIDs(testCase.target));
        EXPECT_EQ(request.header("Authorization"), "Bearer " + token);
        EXPECT_EQ(request.header("Content-Type"), testCase.contentType);
        if (testCase.body.empty()) {
            EXPECT_EQ(request.body, "");
        } else {
            // Comparing parsed JSON makes key order and spacing irrelevant; the rename body must
            // already include the ".MP3" taken from the current name.
            EXPECT_EQ(nlohmann::json::parse(request.body), nlohmann::json::parse(replaceIDs(testCase.body)));
        }
    }
}

// Revoke sends the client id, secret and token as a form, without a bearer header. A successful
// revoke invalidates the token in the store, and a refused one logs the HTTP status and the full
// URL.
TEST_F(BoxManagerTest, RevokeSendsTheClientValuesAndTheTokenAsAnEscapedFormWithoutABearer) {
    EXPECT_TRUE(revoke(token, fake.client().secret));
    const RecordedRequest request = lastAPIRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/oauth2/revoke");
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(formOf(request.body), (std::vector<URLQueryItem>{{"client_id", fake.client().id},
                                                               {"client_secret", fake.client().secret},
                                                               {"token", token}}));
    EXPECT_FALSE(fake.store().isValidAccessToken(token));
    EXPECT_TRUE(console.contains("✅ Logged out successfully (token revoked)."));

    // The wrong secret makes the service answer 400, so revoke reports failure. The token still
    // arrives whole as the third form value, which requires the manager to escape its & and =.
    EXPECT_FALSE(revoke("x&token=y", "wrong secret"));
    EXPECT_EQ(formOf(lastAPIRequest().body)[2].value, "x&token=y");
    EXPECT_EQ(console.lines().back(),
              "⚠️ Logout response: HTTP 400 " + fake.apiServer().baseURL() + "/oauth2/revoke");
}

TEST_F(BoxManagerTest, OperationsSucceedOnlyOnTheAnswersThatMeanSuccess) {
    // "Other.MP3" makes the rename to "Other" collide, because the manager adds ".MP3". The file
    // inside keeps folderID from being empty.
    fake.store().createItem("0", "Other.MP3", "file", "x");
    fake.store().createItem(folderID, "inside.mp3", "file", "x");
    const auto created = createFolder("Tapes", "0");
    EXPECT_TRUE(created.first);
    ASSERT_TRUE(created.second);
    EXPECT_EQ(created.second->name, "Tapes");
    EXPECT_EQ(fake.store().item(created.second->id())->parentID, "0");
    EXPECT_EQ(console.lines().back(), "✅ Folder created: Tapes");

    // The cases run in order and depend on earlier state: "tapes" in lowercase is expected to
    // clash with the "Tapes" just created, and each second deletion expects 404 because the first
    // one removed the item.
    const struct {
        const char* name;
        std::function<bool()> run;
        bool succeeds;
        std::string line; // the console line it ends with
    } cases[] = {
        {"a folder name that is taken (409)", [&] { return createFolder("tapes", "0").first; }, false,
         "⚠️ Folder create failed. Status: 409"},
        {"a parent that does not exist (404)", [&] { return createFolder("Tapes", "999").first; }, false,
         "⚠️ Folder create failed. Status: 404"},
        {"a rename to a taken name (409)", [&] { return rename(fileID, "Song.MP3", "Other").first; }, false,
         "Status: 409"},
        {"a rename", [&] { return rename(fileID, "Song.MP3", "take2").first; }, true, "Status: 200"},
        {"deleting a folder that is not empty alone (400)",
         [&] { return deleteFolder(folderID, BoxFolderDeletion::onlyIfEmpty); }, false,
         "⚠️ Folder delete failed, status: 400"},
        {"deleting a file", [&] { return deleteFile(fileID); }, true, "✅ File deleted successfully."},
        {"deleting it again (404)", [&] { return deleteFile(fileID); }, false,
         "⚠️ File delete failed, status: 404"},
        {"deleting a folder", [&] { return deleteFolder(folderID, BoxFolderDeletion::recursive); }, true,
         "✅ Folder deleted successfully."},
        {"deleting it again (404)", [&] { return deleteFolder(folderID, BoxFolderDeletion::recursive); },
         false, "⚠️ Folder delete failed, status: 404"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.run(), testCase.succeeds);
        // A failed file deletion writes its line after its completion has run.
        EXPECT_TRUE(waitUntil([&] { return console.lines().back() == testCase.line; }, 2))
            << console.lines().back();
    }
    // The file deleted among the cases is still absent after the folder deletions that followed.
    EXPECT_EQ(fake.store().item(fileID), std::nullopt);
}

TEST_F(BoxManagerTest, ARenameKeepsTheExtensionOfTheCurrentName) {
    const struct {
        const char* current;
        const char* next;
        const char* sent;
    } cases[] = {
        {"Song.MP3", "take2", "take2.MP3"}, {"Song.MP3", "take2.mp3", "take2.mp3"},
        {"notes", "memo", "memo"},          {".profile", "x", "x"},
        {"a.tar.gz", "b", "b.gz"},          {"Song.MP3", "take2.MP3.old", "take2.MP3.old.MP3"},
    };
    // Traced from the cases: "take2" gains ".MP3", while "take2.mp3" already ends in the extension
    // (case ignored) and is sent unchanged. "notes" and ".profile" have no extension, since a
    // leading dot does not count. "a.tar.gz" contributes only ".gz", and "take2.MP3.old" ends in
    // ".old", so ".MP3" is still appended.
    for (const auto& testCase : cases)
        EXPECT_EQ(BoxManager::nameToSend(testCase.current, testCase.next), testCase.sent);
    // The completion reports the name that was actually sent, and the store shows the file renamed
    // to exactly that.
    EXPECT_EQ(rename(fileID, "Song.MP3", "take2"), std::make_pair(true, std::string("take2.MP3")));
    EXPECT_EQ(fake.store().item(fileID)->name, "take2.MP3");
}

// Only a string url inside the expiring_embed_link object that parses as a URL yields a link. A
// numeric url, a non-object link, an unparsable url, a non-object body and broken JSON each yield
// none.
TEST_F(BoxManagerTest, TheEmbedLinkIsTheExpiringLinkOfTheFile) {
    const auto link = embedLink(fileID);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->absoluteString(), fake.downloadServer().baseURL() + "/preview/expiring_embed/" + fileID);
    EXPECT_FALSE(embedLink("999"));
    for (const char* answer : {R"({"expiring_embed_link": {"url": 7}})", R"({"expiring_embed_link": "x"})",
                               R"({"expiring_embed_link": {"url": "not a url"}})", "[]", "{"}) {
        SCOPED_TRACE(answer);
        // The canned answer covers one request only, so it replaces exactly this embed-link
        // lookup.
        fake.answerNextAPIRequestsWith(1, 200, answer);
        EXPECT_FALSE(embedLink(fileID));
    }
}

TEST_F(BoxManagerTest, AListingIsTheFirstPageOfEntriesInTheServicesOrder) {
    const auto entries = list("0");
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].name, "Folder");
    EXPECT_FALSE((*entries)[0].isFile());
    EXPECT_EQ((*entries)[1].name, "Song.MP3");
    // The size is the byte count of "la la", which is five.
    EXPECT_EQ((*entries)[1].size(), 5.0f);
    EXPECT_TRUE((*entries)[1].createdAt());
    EXPECT_EQ(console.lines().back(), "🔎 Status Code: 200");

    // 150 children exceed one page. The fake returns 100 of them, and the count of two requests
    // after two listings shows the manager did not fetch a further page.
    for (int index = 0; index < 150; ++index)
        fake.store().createItem(folderID, "take " + std::to_string(index), "file", "x");
    const auto page = list(folderID);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->size(), 100u);
    EXPECT_EQ(fake.apiServer().requestCount(), 2u);
}

TEST_F(BoxManagerTest, BadListingAnswersListNothing) {
    // One hundred thousand small valid entries are built inline; the whole answer must be decoded
    // and every entry returned.
    std::string many = R"({"total_count": 100000, "offset": 0, "limit": 100000, "entries": [)";
    for (int index = 0; index < 100000; ++index)
        many += std::string(index ? "," : "") + R"({"type": "file", "id": ")" + std::to_string(index) +
                R"(", "name": "n"})";
    // One entry without a name is appended after the 100,000 good ones, at index 100000, so the
    // decoder reports the failure only at the very end.
    const std::string manyWithOneBad = many + R"(, {"type": "file", "id": "1"}]})";
    many += "]}";
    const auto fullList = list("0");

    // A decode failure logs the path of the first bad field. The 65 << 20-byte body gets status
    // 200 logged but yields no entries, and an error status or a 401 lists nothing.
    const struct {
        const char* name;
        std::function<void()> arrange;
        std::optional<std::size_t> entries;
        const char* line;
    } cases[] = {
        {"malformed JSON", [&] { fake.setAnswerFault(FakeBoxService::AnswerFault::malformedJSON); },
         std::nullopt, "❌ Decode error: the body is not valid JSON"},
        {"wrong types", [&] { fake.setAnswerFault(FakeBoxService::AnswerFault::wrongTypes); }, std::nullopt,
         "❌ Decode error: entries[0].id is not a string"},
        {"100,000 entries", [&] { fake.answerNextAPIRequestsWith(1, 200, many); }, 100000u,
         "🔎 Status Code: 200"},
        {"100,000 entries, the last one without a name",
         [&] { fake.answerNextAPIRequestsWith(1, 200, manyWithOneBad); }, std::nullopt,
         "❌ Decode error: entries[100000].name is missing"},
        {"a body over the limit",
         [&] { fake.answerNextAPIRequestsWith(1, 200, std::string(65u << 20, ' ')); }, std::nullopt,
         "🔎 Status Code: 200"},
        {"an error status", [&] { fake.answerNextAPIRequestsWith(1, 500, R"({"entries": []})"); },
         std::nullopt, "🔎 Status Code: 500"},
        {"401 without the retry", [&] { fake.store().expireAccessTokens(); }, std::nullopt,
         "🔎 Status Code: 401"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A fault left by the previous case is cleared first, so only this case's arrangement
        // affects the listing.
        fake.setAnswerFault(FakeBoxService::AnswerFault::none);
        testCase.arrange();
        const std::size_t before = fake.apiServer().requestCount();
        const auto entries = list("0");
        EXPECT_EQ(entries.has_value(), testCase.entries.has_value());
        if (entries && testCase.entries) {
            EXPECT_EQ(entries->size(), *testCase.entries);
        }
        EXPECT_EQ(console.lines().back(), testCase.line);
        // Every case sends exactly one request: without refreshTokenOnce, even a 401 is not
        // retried.
        EXPECT_EQ(fake.apiServer().requestCount(), before + 1);
    }
    ASSERT_TRUE(fullList);
}

// With refreshTokenOnce, the 401 leads to one token request and a repeat of the listing using the
// renewed token, which the keychain now holds: three requests in all.
TEST_F(BoxManagerTest, AnExpiredTokenIsRenewedOnceAndTheListingRepeatedWithTheNewOne) {
    fake.store().expireAccessTokens();
    const auto entries = list("0", BoxListingRetry::refreshTokenOnce);
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 2u);
    const auto requests = fake.apiServer().requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);
    EXPECT_EQ(requests[1].path, "/oauth2/token");
    const auto renewed = Keychain::shared().stringForAccount("box_access_token");
    ASSERT_TRUE(renewed);
    EXPECT_NE(*renewed, token);
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer " + *renewed);
    const auto lines = console.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "🔎 Status Code: 401"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "🔄 Token expired. Refreshing..."), lines.end());
    EXPECT_EQ(lines.back(), "🔎 Status Code: 200");
}

TEST_F(BoxManagerTest, ASecondRefusalEndsTheListingAfterThreeRequests) {
    fake.store().expireAccessTokens();
    // Renewed tokens come back already expired, so the repeat also gets a 401. The manager must
    // stop there, and half a second passes without a fourth request.
    fake.store().setIssuedAccessTokens(IssuedAccessTokens::alreadyExpired);
    EXPECT_FALSE(list("0", BoxListingRetry::refreshTokenOnce));
    EXPECT_FALSE(fake.apiServer().waitForRequestCount(4, 0.5));
    EXPECT_EQ(fake.apiServer().requestCount(), 3u);

    // Without a refresh token there is nothing to renew with.
    fake.apiServer().clearRequests();
    Keychain::shared().removeAccount("box_refresh_token");
    // With no refresh token stored, the 401 ends the listing after its single request.
    EXPECT_FALSE(list("0", BoxListingRetry::refreshTokenOnce));
    EXPECT_EQ(fake.apiServer().requestCount(), 1u);
}

// Empty ids, ids with path or query characters, letters, percent escapes or full-width digits are
// all refused before any request. Every operation logs the same message with the id in quotes.
TEST_F(BoxManagerTest, OnlyTheServicesItemIdsEnterARequest) {
    for (const std::string& id :
         {std::string(), std::string("../0"), std::string("0/items"), std::string("12a"),
          std::string("1?fields=x"), std::string("1%2F2"), std::string("１２")}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(list(id));
        EXPECT_FALSE(createFolder("Tapes", id).first);
        EXPECT_FALSE(embedLink(id));
        EXPECT_FALSE(rename(id, "a.mp3", "b").first);
        EXPECT_FALSE(deleteFile(id));
        EXPECT_FALSE(deleteFolder(id, BoxFolderDeletion::recursive));
        EXPECT_TRUE(console.contains("❌ Not a Box item id: \"" + id + "\""));
    }
    EXPECT_EQ(fake.apiServer().requestCount(), 0u);
}

// Names whose bytes are not valid UTF-8 fail locally, with no request sent.
TEST_F(BoxManagerTest, ANameThatIsNotTextFailsWithoutARequest) {
    EXPECT_FALSE(createFolder("bad \xff name", "0").first);
    EXPECT_EQ(console.lines().back(), "Folder creation failed");
    EXPECT_FALSE(rename(fileID, "Song.MP3", "\xc3").first);
    EXPECT_EQ(fake.apiServer().requestCount(), 0u);
}

// With the API server stopped, every completion reports failure. The create, delete and logout
// paths also log a failure line that begins with the prefix checked here.
TEST_F(BoxManagerTest, WithoutAServerEveryOperationFailsAndSaysWhy) {
    fake.apiServer().stop();
    EXPECT_FALSE(list("0"));
    EXPECT_FALSE(createFolder("Tapes", "0").first);
    EXPECT_TRUE(console.contains("❌ Folder creation failed: "));
    EXPECT_FALSE(embedLink(fileID));
    EXPECT_FALSE(rename(fileID, "Song.MP3", "b").first);
    EXPECT_FALSE(deleteFile(fileID));
    EXPECT_TRUE(console.contains("❌ File deletion failed: "));
    EXPECT_FALSE(deleteFolder(folderID, BoxFolderDeletion::recursive));
    EXPECT_TRUE(console.contains("❌ Folder deletion failed: "));
    EXPECT_FALSE(revoke(token, fake.client().secret));
    EXPECT_TRUE(console.contains("❌ Logout failed: "));
}
