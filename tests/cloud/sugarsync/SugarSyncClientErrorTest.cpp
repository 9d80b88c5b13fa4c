#include "cloud/sugarsync/SugarSyncClientTestSupport.h"
#include "platform/net/URLError.h"

#include <gtest/gtest.h>

namespace {

const std::string serviceDomain = "SugarSyncClientDomain";

class SugarSyncClientErrorTest : public SugarSyncClientTest {
  protected:
    std::shared_ptr<EntriesOutcome> listRoot() {
        auto listed = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
        client->getFolderContentsWithURL(url(service.magicBriefcaseURL() + "/contents"), into(listed));
        wait(listed);
        return listed;
    }
    std::shared_ptr<DataOutcome> download(const std::string& file) {
        auto downloaded = expect<std::optional<Data>, std::optional<SugarSyncError>>();
        client->getFileDataWithURL(url(file), into(downloaded));
        wait(downloaded);
        return downloaded;
    }
};

void expectServiceError(const std::optional<SugarSyncError>& error, std::int64_t code,
                        const std::string& description, const std::string& reason) {
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, serviceDomain);
    EXPECT_EQ(error->code, code);
    EXPECT_EQ(error->localizedDescription, description);
    EXPECT_EQ(error->localizedFailureReason, reason);
}

TEST_F(SugarSyncClientErrorTest, AWrongPasswordFailsTheSignInWithResultOne) {
    auto signedIn = expect<int, std::optional<SugarSyncError>>();
    client->loginWithUserName(SugarSyncFakeService::defaultUserName, "wrong", into(signedIn));
    wait(signedIn);
    EXPECT_EQ(signedIn->get<0>(), SugarSyncClient::loginFailed);
    expectServiceError(signedIn->error(), 401, "the refresh token operation failed",
                       "Authorization required (error 401)");
    EXPECT_FALSE(client->refreshToken());
    EXPECT_FALSE(client->isLoggedIn());
}

TEST_F(SugarSyncClientErrorTest, ACreationAnsweredWithoutLocationIs699) {
    const std::string reason = "Data was expected but not returned by the server (error 699)";
    service.setLocationOmitted(true);
    auto signedIn = expect<int, std::optional<SugarSyncError>>();
    client->loginWithUserName(SugarSyncFakeService::defaultUserName, SugarSyncFakeService::defaultPassword,
                              into(signedIn));
    wait(signedIn);
    EXPECT_EQ(signedIn->get<0>(), SugarSyncClient::loginFailed);
    expectServiceError(signedIn->error(), 699, "the refresh token operation failed", reason);

    service.setLocationOmitted(false);
    authorize();
    service.setLocationOmitted(true);
    auto created = expect<std::optional<URL>, std::optional<SugarSyncError>>();
    client->createFileNamed("take.mp3", "audio/mpeg", url(service.magicBriefcaseURL()), into(created));
    wait(created);
    EXPECT_FALSE(created->get<0>());
    expectServiceError(created->error(), 699, "the file operation failed", reason);
}

TEST_F(SugarSyncClientErrorTest, ALocationThatIsNotAServiceAddressIs699) {
    authorize();
    const std::string answers[] = {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url",
                                   "/folder/relative"};
    for (const auto& location : answers) {
        SCOPED_TRACE(location);
        service.setLocationText(location);
        auto created = expect<std::optional<URL>, std::optional<SugarSyncError>>();
        client->createFolderNamed("x", url(service.magicBriefcaseURL()), into(created));
        wait(created);
        EXPECT_FALSE(created->get<0>());
        EXPECT_EQ(created->error()->code, 699);
    }
}

TEST_F(SugarSyncClientErrorTest, ATokenAnswerWithoutAuthorizationFailsTheRequestThatNeededIt) {
    signIn();
    service.setTokenAnswerBody("<user>nothing here</user>");
    auto user = expect<std::shared_ptr<SugarSyncUser>, std::optional<SugarSyncError>>();
    client->getUserWithCompletionHandler(into(user));
    wait(user);
    EXPECT_FALSE(user->get<0>());
    expectServiceError(user->error(), 699, "create accessToken failed",
                       "Data was expected but not returned by the server (error 699)");
    EXPECT_FALSE(client->accessToken());
    EXPECT_FALSE(client->refreshingToken());
}

TEST_F(SugarSyncClientErrorTest, AUserAnswerWithoutUserIs699) {
    signIn();
    auto token = expect<std::optional<SugarSyncError>>();
    client->refreshAccessToken(into(token));
    wait(token);
    service.server().answerNextRequestsWith(1, 200, "<folder/>");
    auto user = expect<std::shared_ptr<SugarSyncUser>, std::optional<SugarSyncError>>();
    client->getUserWithCompletionHandler(into(user));
    wait(user);
    EXPECT_FALSE(user->get<0>());
    expectServiceError(user->error(), 699, "get user failed",
                       "Data was expected but not returned by the server (error 699)");
    EXPECT_FALSE(client->sugarSyncUser());
}

TEST_F(SugarSyncClientErrorTest, StatusAnswersBecomeErrorsWithTheirTexts) {
    authorize();
    struct Case {
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {400, "The request was malformed (error 400)"},
        {403, "Access denied (error 403)"},
        {404, "The resource was not found (error 404)"},
        {406, "The parameters were incorrect (error 406)"},
        {409, "Unable to complete the operation (error 409)"},
        {500, "The server encountered an error (error 500)"},
        {302, "Unable to complete the operation (error 302)"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.status);
        service.server().answerNextRequestsWith(1, testCase.status, "<error>busy</error>");
        const auto listed = listRoot();
        EXPECT_TRUE(listed->get<0>().empty());
        expectServiceError(listed->error(), testCase.status, "the folder contents operation failed",
                           testCase.reason);
    }
}

TEST_F(SugarSyncClientErrorTest, ADownloadGivesTheErrorAnswersBodyButNothingAfterATransportFailure) {
    authorize();
    const std::string file =
        service.addFile(service.magicBriefcaseURL(), "take.mp3", "audio/mpeg", std::string(5000, 'm'));

    service.server().answerNextRequestsWith(1, 500, "server trouble");
    const auto failed = download(file);
    EXPECT_EQ(failed->get<0>(), dataFromString("server trouble"));
    EXPECT_EQ(failed->error()->code, 500);

    service.server().setDropAfterBodyBytes(100);
    const auto cutOff = download(file);
    EXPECT_FALSE(cutOff->get<0>());
    ASSERT_TRUE(cutOff->error());
    EXPECT_EQ(cutOff->error()->domain, "NSURLErrorDomain");
    EXPECT_EQ(cutOff->error()->code, static_cast<int>(URLErrorCode::networkConnectionLost));
    service.server().setDropAfterBodyBytes(std::nullopt);

    service.server().stop();
    const auto stopped = download(file);
    EXPECT_FALSE(stopped->get<0>());
    ASSERT_TRUE(stopped->error());
    EXPECT_EQ(stopped->error()->domain, "NSURLErrorDomain");
    EXPECT_EQ(stopped->error()->code, static_cast<int>(URLErrorCode::cannotConnectToHost));
    const auto listed = listRoot();
    EXPECT_TRUE(listed->get<0>().empty());
    EXPECT_EQ(listed->error()->domain, "NSURLErrorDomain");
}

TEST_F(SugarSyncClientErrorTest, AFolderListsItsCollectionsBeforeItsFiles) {
    authorize();
    const std::string root = service.magicBriefcaseURL();
    service.addFile(root, "b.mp3", "audio/mpeg", "1");
    service.addFolder(root, "Folder one");
    service.addFile(root, "a.mp3", "audio/mpeg", "22");
    service.addFolder(root, "Folder two");
    service.addFile(root, "c.mp3", "audio/mpeg", "333");
    const auto listed = listRoot();
    ASSERT_FALSE(listed->error());
    std::vector<std::string> names;
    for (const auto& entry : listed->get<0>()) {
        if (const auto* folder = std::get_if<std::shared_ptr<SugarSyncCollection>>(&entry)) {
            names.push_back("folder " + (*folder)->displayName.value_or(""));
        } else {
            const auto& file = std::get<std::shared_ptr<SugarSyncCollectionFile>>(entry);
            names.push_back("file " + file->displayName.value_or("") + " " + std::to_string(file->size));
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"folder Folder one", "folder Folder two", "file b.mp3 1",
                                               "file a.mp3 2", "file c.mp3 3"}));

    auto empty = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
    client->getFolderContentsWithURL(url(service.addFolder(root, "Empty") + "/contents"), into(empty));
    wait(empty);
    EXPECT_TRUE(empty->get<0>().empty());
    EXPECT_FALSE(empty->error());
}

std::string entities() {
    std::string declarations = "<!ENTITY e0 \"lol\">";
    for (int level = 1; level <= 9; ++level) {
        declarations += "<!ENTITY e" + std::to_string(level) + " \"";
        for (int copy = 0; copy < 10; ++copy)
            declarations += "&e" + std::to_string(level - 1) + ";";
        declarations += "\">";
    }
    return "<?xml version=\"1.0\"?><!DOCTYPE collectionContents [" + declarations +
           "]><collectionContents><collection type=\"folder\"><displayName>&e9;</displayName></collection>"
           "</collectionContents>";
}

std::string manyEntries(int count) {
    std::string xml = "<collectionContents>";
    for (int index = 0; index < count; ++index)
        xml += "<file><displayName>take " + std::to_string(index) + ".mp3</displayName><size>" +
               std::to_string(index) + "</size></file>";
    return xml + "</collectionContents>";
}

std::string fileNamed(const std::string& name) {
    return "<collectionContents><file><displayName>" + name + "</displayName></file></collectionContents>";
}

TEST_F(SugarSyncClientErrorTest, HostileAnswersGiveEmptyListsOr699WithoutHarm) {
    authorize();
    struct Case {
        std::string name;
        std::string body;
        std::size_t entries;
        std::optional<std::string> firstName;
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"not XML", "{\"entries\": []}", 0, std::nullopt},
        // Recovery keeps what arrived.
        {"truncated", "<collectionContents><file><displayName>half", 1, "half"},
        {"empty", "", 0, std::nullopt},
        {"entity bomb", entities(), 0, std::nullopt},
        {"20,000 entries", manyEntries(20000), 20000, "take 0.mp3"},
        {"a slash", fileNamed("../../etc/passwd"), 1, "../../etc/passwd"},
        {"dots", fileNamed(".."), 1, ".."},
        {"escape and delete characters", fileNamed("a\x1b[2Jb\x7f"), 1, std::nullopt},
        {"300 bytes", fileNamed(longName), 1, longName},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        service.server().answerNextRequestsWith(1, 200, testCase.body);
        const auto listed = listRoot();
        EXPECT_FALSE(listed->error());
        if (testCase.firstName) {
            ASSERT_EQ(listed->get<0>().size(), testCase.entries);
            const auto& file = std::get<std::shared_ptr<SugarSyncCollectionFile>>(listed->get<0>().front());
            EXPECT_EQ(file->displayName, testCase.firstName);
        } else {
            EXPECT_LE(listed->get<0>().size(), testCase.entries);
        }

        // Where an element is required, the same answer is 699.
        service.server().answerNextRequestsWith(1, 200, testCase.body);
        auto folder = expect<std::shared_ptr<SugarSyncFolder>, std::optional<SugarSyncError>>();
        client->getFolderWithURL(url(service.magicBriefcaseURL()), into(folder));
        wait(folder);
        EXPECT_FALSE(folder->get<0>());
        expectServiceError(folder->error(), 699, "get folder failed",
                           "Data was expected but not returned by the server (error 699)");
    }
}

} // namespace
