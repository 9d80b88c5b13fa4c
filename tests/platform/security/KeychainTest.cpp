#include "platform/security/Keychain.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t modeOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST(KeychainTest, SecretsSurviveARestartInAPrivateFile) {
    TemporaryFolder folder;
    const std::string directory = folder.file("Keychain");
    {
        Keychain keychain(directory);
        EXPECT_TRUE(keychain.setString("1234", "PasscodeKey"));
        EXPECT_TRUE(keychain.setString("token", "sugarSyncRefreshToken"));
        EXPECT_TRUE(keychain.removeAccount("sugarSyncRefreshToken"));
    }
    Keychain restarted(directory);
    EXPECT_EQ(restarted.stringForAccount("PasscodeKey"), "1234");
    EXPECT_FALSE(restarted.stringForAccount("sugarSyncRefreshToken"));
    EXPECT_EQ(modeOf(directory), 0700u);
    EXPECT_EQ(modeOf(directory + "/keychain.json"), 0600u);
}

TEST(KeychainTest, UnreadableFileIsKeptAsideNotWrittenOver) {
    TemporaryFolder folder;
    const std::string directory = folder.file("Keychain");
    std::filesystem::create_directory(directory);
    writeTextFile(directory + "/keychain.json", R"({"PasscodeKey": "1234", "ftp)");
    ConsoleCapture console;
    Keychain keychain(directory);
    EXPECT_FALSE(keychain.stringForAccount("PasscodeKey"));
    EXPECT_TRUE(keychain.setString("secret", "FTPPassword"));
    int keptCopies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().filename().string().rfind("keychain.json.unreadable-", 0) == 0) {
            ++keptCopies;
            EXPECT_EQ(readTextFile(entry.path()), R"({"PasscodeKey": "1234", "ftp)");
        }
    }
    EXPECT_EQ(keptCopies, 1);
    EXPECT_TRUE(console.contains("moved aside"));
    EXPECT_EQ(Keychain(directory).stringForAccount("FTPPassword"), "secret");
}

TEST(KeychainTest, SecretThatIsNotUtf8IsKeptWithOthers) {
    TemporaryFolder folder;
    Keychain keychain(folder.file("Keychain"));
    EXPECT_TRUE(keychain.setString("1234", "PasscodeKey"));
    EXPECT_TRUE(keychain.setString("p\xe4ss", "WDPassword"));
    Keychain restarted(folder.file("Keychain"));
    EXPECT_EQ(restarted.stringForAccount("PasscodeKey"), "1234");
    EXPECT_EQ(restarted.stringForAccount("WDPassword"), "p\xef\xbf\xbdss");
}

} // namespace
