#include "cloud/sugarsync/SugarSyncClientTestSupport.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "support/ConsoleCapture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using SugarSyncClientLeakTest = SugarSyncClientTest;

TEST_F(SugarSyncClientLeakTest, NeitherPasswordNorTokenLeavesTheKeychain) {
    ConsoleCapture console;
    // What the sign-in screen keeps: the user name only.
    NSUserDefaults::standardUserDefaults().setString(SugarSyncFakeService::defaultUserName,
                                                     "SugarSyncUserName");
    const auto user = authorize();
    auto listed = expect<std::vector<SugarSyncFolderEntry>, std::optional<SugarSyncError>>();
    client->getFolderContentsWithURL(url(user->magicBriefcase->absoluteString() + "/contents"), into(listed));
    wait(listed);
    auto created = expect<std::optional<URL>, std::optional<SugarSyncError>>();
    client->createFileNamed("take.mp3", "audio/mpeg", *user->magicBriefcase, into(created));
    wait(created);
    auto uploaded = expect<std::optional<SugarSyncError>>();
    client->uploadFileDataWithURL(*created->get<0>(), dataFromString("mp3 bytes"), into(uploaded));
    wait(uploaded);
    ASSERT_FALSE(uploaded->error());
    // A failing request too: errors are where secrets used to be written.
    service.server().answerNextRequestsWith(1, 500, "failure");
    auto failed = expect<std::optional<SugarSyncError>>();
    client->deleteFileWithURL(*created->get<0>(), into(failed));
    wait(failed);
    NSUserDefaults::standardUserDefaults().synchronize();

    const std::string refreshToken = service.issuedRefreshTokens().at(0);
    const std::string accessToken = service.issuedAccessTokens().at(0);
    std::vector<std::string> secrets = {SugarSyncFakeService::defaultPassword, refreshToken, accessToken,
                                        refreshToken.substr(refreshToken.rfind('/') + 1),
                                        accessToken.substr(accessToken.rfind('/') + 1)};
    for (const auto& secret : secrets) {
        SCOPED_TRACE(secret);
        EXPECT_FALSE(console.contains(secret));
        const std::string home = ApplicationHome::path();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
            if (!entry.is_regular_file()) continue;
            if (entry.path().string().rfind(home + "/Keychain/", 0) == 0) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string contents((std::istreambuf_iterator<char>(file)), {});
            EXPECT_EQ(contents.find(secret), std::string::npos) << entry.path();
        }
    }
    EXPECT_TRUE(std::filesystem::exists(ApplicationHome::path() + "/Preferences.json"));

    const std::string keychainFile = ApplicationHome::keychainDirectory() + "/keychain.json";
    struct stat status {};
    ASSERT_EQ(::stat(keychainFile.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::ifstream keychain(keychainFile);
    const std::string stored((std::istreambuf_iterator<char>(keychain)), {});
    EXPECT_NE(stored.find(refreshToken), std::string::npos);
    EXPECT_EQ(stored.find(SugarSyncFakeService::defaultPassword), std::string::npos);
}

} // namespace
