#include "platform/foundation/ConfigurationFile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/Keychain.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A store that reads its file through the stores' one reader: where its file lies in a data folder, and
// whether it took the value a file there planted ("planted": "yes").
struct StoreRoad {
    const char* name;
    const char* file;
    std::function<bool(const std::string& folder)> tookPlanted;
};

const std::vector<StoreRoad>& everyStore() {
    static const std::vector<StoreRoad> stores = {
        {"Preferences", "Preferences.json",
         [](const std::string& folder) {
             return NSUserDefaults(folder + "/Preferences.json").stringForKey("planted") == "yes";
         }},
        {"Keychain", "Keychain/keychain.json",
         [](const std::string& folder) {
             return Keychain(folder + "/Keychain").stringForAccount("planted") == "yes";
         }},
        {"Services", "Services.json",
         [](const std::string& folder) {
             return ConfigurationFile(folder + "/Services.json", "STORED_FILE_TEST_", {{"planted", "no"}})
                        .valueForKey("planted") == "yes";
         }},
    };
    return stores;
}

enum class Planting { asItsOwn, link, anotherUsers, tooLarge };

// Every store refuses the same files: a symbolic link (never followed), another user's file (left as it
// is), and a file larger than the reader takes, which is refused without being read (a sparse 2 GiB file)
// and moved aside whole.
TEST(StoredFileTest, EveryStoreRefusesALinkAnotherUsersFileAndATooLargeOne) {
    const bool root = ::geteuid() == 0;
    for (const auto& store : everyStore()) {
        for (const auto planting :
             {Planting::asItsOwn, Planting::link, Planting::anotherUsers, Planting::tooLarge}) {
            if (planting == Planting::anotherUsers && !root) continue; // giving a file away needs root
            const std::string name =
                std::string(store.name) + " " + std::to_string(static_cast<int>(planting));
            TemporaryFolder folder;
            const std::string path = folder.file(store.file);
            fs::create_directories(fs::path(path).parent_path());
            fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all);
            const std::string planted = R"({"planted": "yes"})";
            if (planting == Planting::link) {
                writeTextFile(folder.file("elsewhere.json"), planted);
                fs::create_symlink(folder.file("elsewhere.json"), path);
            } else {
                writeTextFile(path, planted);
                ::chmod(path.c_str(), 0600);
            }
            if (planting == Planting::anotherUsers) {
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            }
            constexpr off_t twoGiB = off_t{2} << 30;
            if (planting == Planting::tooLarge) {
                ASSERT_EQ(::truncate(path.c_str(), twoGiB), 0);
            }

            ConsoleCapture console;
            EXPECT_EQ(store.tookPlanted(folder.path()), planting == Planting::asItsOwn) << name;
            struct stat status {};
            switch (planting) {
            case Planting::asItsOwn:
                break;
            case Planting::link:
                EXPECT_TRUE(fs::is_symlink(path)) << name << ": left as it is";
                EXPECT_EQ(readTextFile(folder.file("elsewhere.json")), planted) << name;
                EXPECT_TRUE(console.contains("is a symbolic link")) << name;
                break;
            case Planting::anotherUsers:
                ASSERT_EQ(::lstat(path.c_str(), &status), 0);
                EXPECT_EQ(status.st_uid, 65534u) << name << ": left as it is";
                EXPECT_TRUE(console.contains("belongs to another user")) << name;
                break;
            case Planting::tooLarge: {
                EXPECT_TRUE(
                    console.contains("is larger than 16 MB and was moved aside to " + path + ".unreadable-"))
                    << name;
                std::string aside;
                for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
                    if (entry.path().filename().string().find(".unreadable-") != std::string::npos)
                        aside = entry.path();
                ASSERT_FALSE(aside.empty()) << name;
                EXPECT_EQ(fs::file_size(aside), static_cast<std::uintmax_t>(twoGiB))
                    << name << ": kept whole";
                break;
            }
            }
        }
    }
    if (!root) GTEST_SKIP() << "another user's files need root; the other cases ran";
}

} // namespace
