#include "platform/security/Keychain.h"
#include "support/ConsoleCapture.h"
#include "support/NamedPipe.h"
#include "support/TemporaryFolder.h"
#include "support/UnprivilegedUser.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

TEST(KeychainTest, LoadMakesTheFolderAndFilePrivateAgain) {
    TemporaryFolder folder;
    const std::string directory = folder.file("Keychain");
    std::filesystem::create_directory(directory);
    writeTextFile(directory + "/keychain.json", R"({"PasscodeKey":"1234"})");
    ::chmod(directory.c_str(), 0755);
    ::chmod((directory + "/keychain.json").c_str(), 0644);
    Keychain keychain(directory);
    EXPECT_EQ(keychain.stringForAccount("PasscodeKey"), "1234");
    EXPECT_EQ(modeOf(directory), 0700u);
    EXPECT_EQ(modeOf(directory + "/keychain.json"), 0600u);
}

// The folder or the file as a link to secrets elsewhere: never followed, never written through.
TEST(KeychainTest, SymbolicLinksAreRefusedNotFollowed) {
    TemporaryFolder folder;
    const std::string elsewhere = folder.file("elsewhere");
    std::filesystem::create_directory(elsewhere);
    writeTextFile(elsewhere + "/keychain.json", R"({"PasscodeKey":"1234"})");
    struct Case {
        const char* name;
        std::function<void(const std::string& directory)> make;
    };
    const std::vector<Case> cases = {
        {"folder",
         [&](const std::string& directory) {
             std::filesystem::create_directory_symlink(elsewhere, directory);
         }},
        {"file",
         [&](const std::string& directory) {
             std::filesystem::create_directory(directory);
             std::filesystem::create_symlink(elsewhere + "/keychain.json", directory + "/keychain.json");
         }},
    };
    for (const auto& link : cases) {
        const std::string directory = folder.file(std::string("Keychain-") + link.name);
        link.make(directory);
        ConsoleCapture console;
        Keychain keychain(directory);
        EXPECT_FALSE(keychain.stringForAccount("PasscodeKey")) << link.name;
        EXPECT_FALSE(keychain.setString("9999", "PasscodeKey")) << link.name << ": not saved";
        EXPECT_EQ(keychain.stringForAccount("PasscodeKey"), "9999") << link.name << ": kept in memory";
        EXPECT_TRUE(console.contains("symbolic link")) << link.name;
        EXPECT_EQ(readTextFile(elsewhere + "/keychain.json"), R"({"PasscodeKey":"1234"})") << link.name;
        EXPECT_TRUE(std::filesystem::is_symlink(
            link.name == std::string("folder") ? directory : directory + "/keychain.json"));
    }
}

TEST(KeychainTest, TheLastChangeTellsWhetherItReachedTheFile) {
    TemporaryFolder folder;
    Keychain saving(folder.file("Keychain"));
    EXPECT_TRUE(saving.lastChangeSaved()) << "nothing changed yet";
    ASSERT_TRUE(saving.setString("token", "dropboxAccessToken"));
    EXPECT_TRUE(saving.lastChangeSaved());

    const std::string refused = folder.file("Refused");
    std::filesystem::create_directory_symlink(folder.file("Keychain"), refused);
    Keychain refusing(refused);
    EXPECT_TRUE(refusing.lastChangeSaved());
    EXPECT_FALSE(refusing.setString("token", "dropboxAccessToken"));
    EXPECT_FALSE(refusing.lastChangeSaved());
    EXPECT_TRUE(refusing.removeAccount("nothing stored")) << "no change, nothing to save";
    EXPECT_FALSE(refusing.lastChangeSaved());
    EXPECT_FALSE(refusing.removeAccount("dropboxAccessToken"));
    EXPECT_FALSE(refusing.lastChangeSaved());
}

TEST(KeychainTest, FolderOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    TemporaryFolder folder;
    const std::string directory = folder.file("Keychain");
    std::filesystem::create_directory(directory);
    writeTextFile(directory + "/keychain.json", R"({"PasscodeKey":"1234"})");
    ASSERT_EQ(::chown(directory.c_str(), 65534, 65534), 0);
    ConsoleCapture console;
    Keychain keychain(directory);
    EXPECT_FALSE(keychain.stringForAccount("PasscodeKey"));
    EXPECT_FALSE(keychain.setString("9999", "PasscodeKey"));
    EXPECT_TRUE(console.contains("belongs to another user"));
    EXPECT_EQ(readTextFile(directory + "/keychain.json"), R"({"PasscodeKey":"1234"})");
}

TEST(KeychainTest, FileThatCannotBeReadIsLeftAsItIs) {
    RUN_AS_UNPRIVILEGED_USER();
    TemporaryFolder folder;
    const std::string directory = folder.file("Keychain");
    {
        Keychain keychain(directory);
        ASSERT_TRUE(keychain.setString("1234", "PasscodeKey"));
    }
    const std::string file = directory + "/keychain.json";
    ::chmod(file.c_str(), 0);
    ConsoleCapture console;
    Keychain keychain(directory);
    EXPECT_FALSE(keychain.setString("token", "sugarSyncRefreshToken"));
    EXPECT_EQ(keychain.stringForAccount("sugarSyncRefreshToken"), "token");
    EXPECT_EQ(console.lines().size(), 1u);
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(Keychain(directory).stringForAccount("PasscodeKey"), "1234");
    EXPECT_FALSE(Keychain(directory).stringForAccount("sugarSyncRefreshToken"));
}

TEST(KeychainTest, FifoInPlaceOfTheFileIsRefusedWithoutWaiting) {
    TemporaryFolder folder;
    const std::string directory = folder.file("Keychain");
    std::filesystem::create_directory(directory);
    NamedPipe pipe(directory + "/keychain.json");
    ConsoleCapture console;
    const auto start = std::chrono::steady_clock::now();
    Keychain keychain(directory);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "it waited for a writer";
    EXPECT_FALSE(keychain.setString("1234", "PasscodeKey"));
    EXPECT_TRUE(std::filesystem::is_fifo(directory + "/keychain.json"));
}

// What stands where the file belongs and is no file is not ours to change: refused with its mode kept.
TEST(KeychainTest, SomethingElseInTheFilesPlaceIsRefusedAsItIs) {
    TemporaryFolder folder;
    const std::string directory = folder.file("Keychain");
    const std::string file = directory + "/keychain.json";
    for (const mode_t type : {S_IFDIR, S_IFIFO}) {
        std::filesystem::remove_all(directory);
        ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
        ASSERT_EQ(type == S_IFDIR ? ::mkdir(file.c_str(), 0755) : ::mkfifo(file.c_str(), 0644), 0);
        ASSERT_EQ(::chmod(file.c_str(), 0755), 0);
        ConsoleCapture console;
        Keychain keychain(directory);
        EXPECT_FALSE(keychain.setString("1234", "PasscodeKey"));
        EXPECT_EQ(modeOf(file), 0755u) << "chmod-ed before it was refused";
        EXPECT_TRUE(console.contains(file + " is not a regular file")) << type;
    }
}

TEST(KeychainTest, DeeplyNestedFileIsMovedAsideAndTheNextSaveWorks) {
    TemporaryFolder folder;
    const std::string directory = folder.file("Keychain");
    std::filesystem::create_directory(directory);
    writeTextFile(directory + "/keychain.json",
                  R"({"a":)" + std::string(500000, '[') + std::string(500000, ']') + "}");
    ConsoleCapture console;
    Keychain keychain(directory);
    EXPECT_TRUE(console.contains("moved aside"));
    EXPECT_TRUE(keychain.setString("1234", "PasscodeKey"));
    EXPECT_EQ(readTextFile(directory + "/keychain.json"), R"({"PasscodeKey":"1234"})");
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
