#include "platform/security/Keychain.h"
#include "support/TemporaryFolder.h"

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

} // namespace
