#include "passcode/PasscodeTestSupport.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIApplication.h"
#include "shared/SettingsKeys.h"
#include "support/NamedPipe.h"
#include "support/UnprivilegedUser.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

enum class StoreFile { keychain, preferences };
enum class Breakage { missing, damaged, link, fifo, folder, anotherUsers, unwritable };

struct StoredStateCase {
    StoreFile file;
    Breakage breakage;
};

std::string caseName(const StoredStateCase& item) {
    static const char* const files[] = {"Keychain", "Preferences"};
    static const char* const breakages[] = {"Missing", "Damaged",      "Link",      "Fifo",
                                            "Folder",  "AnotherUsers", "Unwritable"};
    return std::string(files[static_cast<int>(item.file)]) + breakages[static_cast<int>(item.breakage)];
}

void PrintTo(const StoredStateCase& item, std::ostream* out) {
    *out << caseName(item);
}

// What stands at a path: its kind, its bytes (a link's: its target's) and its owner.
struct Standing {
    fs::file_type type = fs::file_type::not_found;
    std::string bytes;
    uid_t owner = 0;
    bool operator==(const Standing&) const = default;
};

Standing standingAt(const std::string& path) {
    Standing standing;
    standing.type = fs::symlink_status(path).type();
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0) standing.owner = status.st_uid;
    if (standing.type == fs::file_type::regular) standing.bytes = readTextFile(path);
    if (standing.type == fs::file_type::symlink) standing.bytes = readTextFile(fs::read_symlink(path));
    return standing;
}

// The one file a damaged store file was moved to, beside it.
std::string movedAsideFrom(const std::string& path) {
    std::vector<std::string> found;
    const fs::path file(path);
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-"))
            found.push_back(entry.path());
    return found.size() == 1 ? found.front() : "(" + std::to_string(found.size()) + " files moved aside)";
}

std::optional<std::string> storedPasscodeRecord(const std::string& keychainPath) {
    if (fs::symlink_status(keychainPath).type() != fs::file_type::regular) return std::nullopt;
    const auto items = nlohmann::json::parse(readTextFile(keychainPath), nullptr, false);
    if (!items.is_object() || !items.contains("PasscodeKey")) return std::nullopt;
    return items["PasscodeKey"].get<std::string>();
}

// The lock's stored state (the keychain and the settings file), each broken one way while the other is
// sound: the next start shows the lock, saying why when a file cannot be read, except that a missing
// settings file means protection off; nothing written turns protection off; and with the file put back
// the start after unlocks with the old passcode.
class PasscodeStoredStateTest : public PasscodeTest, public testing::WithParamInterface<StoredStateCase> {
  protected:
    static std::string home() { return TestDataFolderEnvironment::home(); }
    static std::string keychainPath() { return home() + "/Keychain/keychain.json"; }
    static std::string preferencesPath() { return home() + "/Preferences.json"; }
    std::string brokenPath() const {
        return GetParam().file == StoreFile::keychain ? keychainPath() : preferencesPath();
    }

    // A new process on the same data folder: the stores read their files again and the application
    // finishes launching.
    void start() {
        NSUserDefaults::resetStandardUserDefaults();
        Keychain::resetShared();
        PasscodeCoordinator::resetSharedCoordinator();
        coordinator = PasscodeCoordinator::sharedCoordinator();
        coordinator->setDateSource([this] { return dateWithTimeIntervalSince1970(time.now()); });
        coordinator->activatePasscodeProtection();
        NSNotificationCenter::defaultCenter().postNotificationName(
            UIApplicationDidFinishLaunchingNotification);
        driver->settle();
    }

    void breakFile(const std::string& good) {
        const std::string path = brokenPath();
        switch (GetParam().breakage) {
        case Breakage::missing:
            fs::remove(path);
            break;
        case Breakage::damaged:
            writeTextFile(path, good.substr(0, good.size() / 2));
            break;
        case Breakage::link:
            fs::rename(path, home() + "/elsewhere.json");
            fs::create_symlink(home() + "/elsewhere.json", path);
            break;
        case Breakage::fifo:
            fs::remove(path);
            pipe = std::make_unique<NamedPipe>(path);
            break;
        case Breakage::folder:
            fs::remove(path);
            fs::create_directory(path);
            break;
        case Breakage::anotherUsers:
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
            break;
        case Breakage::unwritable:
            // The folder the file is replaced in, and the file itself.
            ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
            ASSERT_EQ(::chmod(fs::path(path).parent_path().c_str(), 0500), 0);
            break;
        }
    }

    void putBack(const std::string& good) {
        const std::string path = brokenPath();
        ASSERT_EQ(::chmod(fs::path(path).parent_path().c_str(), 0700), 0);
        pipe.reset();
        fs::remove_all(path);
        writeTextFile(path, good);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    }

    std::unique_ptr<NamedPipe> pipe;
};

TEST_P(PasscodeStoredStateTest, TheNextStartLocksSaysWhyAndTurnsNothingOff) {
    const auto [file, breakage] = GetParam();
    if (breakage == Breakage::anotherUsers && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    if (breakage == Breakage::unwritable) RUN_AS_UNPRIVILEGED_USER();

    protectWith("2580");
    const std::string goodKeychain = readTextFile(keychainPath());
    const std::string goodPreferences = readTextFile(preferencesPath());
    const auto passcodeRecord = storedPasscodeRecord(keychainPath());
    ASSERT_TRUE(passcodeRecord);
    const std::string good = file == StoreFile::keychain ? goodKeychain : goodPreferences;
    breakFile(good);
    const Standing broken = standingAt(brokenPath());

    start();
    if (file == StoreFile::preferences && breakage == Breakage::missing) {
        EXPECT_FALSE(lockScreen()) << "no settings file: protection is off\n" << driver->screenText();
        EXPECT_FALSE(fs::exists(preferencesPath())) << "nothing was written";
        EXPECT_EQ(storedPasscodeRecord(keychainPath()), passcodeRecord);
    } else {
        ASSERT_TRUE(lockScreen()) << driver->screenText();
        EXPECT_EQ(lockScreen()->passcodeType, PasscodeType::lock);
        const std::string screen = driver->screenText();
        const bool readable = breakage == Breakage::unwritable;
        if (readable) {
            EXPECT_FALSE(lockScreen()->lblNotice) << screen;
        } else {
            ASSERT_TRUE(lockScreen()->lblNotice) << screen;
            const std::string notice = lockScreen()->lblNotice->text;
            EXPECT_NE(screen.find(notice), std::string::npos) << "the device prints it\n" << screen;
            EXPECT_TRUE(notice.starts_with(file == StoreFile::keychain ? "The passcode cannot be checked: "
                                                                       : "The settings could not be read: "))
                << notice;
            EXPECT_NE(notice.find(brokenPath()), std::string::npos) << "where the file was left: " << notice;
            if (breakage == Breakage::damaged) {
                EXPECT_NE(notice.find(movedAsideFrom(brokenPath())), std::string::npos) << notice;
            }
        }

        // Left as it was, or, damaged, kept aside as it was.
        if (breakage == Breakage::damaged) {
            EXPECT_EQ(readTextFile(movedAsideFrom(brokenPath())), broken.bytes);
        } else if (breakage != Breakage::missing && breakage != Breakage::unwritable) {
            EXPECT_EQ(standingAt(brokenPath()), broken) << "left as it is";
        }
        if (file == StoreFile::keychain) {
            EXPECT_EQ(readTextFile(preferencesPath()), goodPreferences) << "the switch is not written";
            if (breakage == Breakage::unwritable) {
                EXPECT_EQ(storedPasscodeRecord(keychainPath()), passcodeRecord);
            }
        } else {
            EXPECT_EQ(storedPasscodeRecord(keychainPath()), passcodeRecord);
            if (fs::is_regular_file(preferencesPath())) {
                EXPECT_EQ(nlohmann::json::parse(readTextFile(preferencesPath()))
                              .value(SettingsKey::passcodeProtectionEnabled, "(none)"),
                          "YES");
            }
        }

        enter("2580");
        const bool passcodeReadable = file == StoreFile::preferences || breakage == Breakage::unwritable;
        EXPECT_EQ(lockScreen() == nullptr, passcodeReadable)
            << "the old passcode opens it when it can be read";
    }

    putBack(good);
    start();
    ASSERT_TRUE(lockScreen()) << driver->screenText();
    EXPECT_FALSE(lockScreen()->lblNotice) << driver->screenText();
    enter("2580");
    EXPECT_FALSE(lockScreen()) << "the old passcode opens it";
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().stringForKey(SettingsKey::passcodeProtectionEnabled),
              "YES");
}

std::vector<StoredStateCase> everyCase() {
    std::vector<StoredStateCase> cases;
    for (const auto file : {StoreFile::keychain, StoreFile::preferences})
        for (const auto breakage : {Breakage::missing, Breakage::damaged, Breakage::link, Breakage::fifo,
                                    Breakage::folder, Breakage::anotherUsers, Breakage::unwritable})
            cases.push_back({file, breakage});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryBreakage, PasscodeStoredStateTest, testing::ValuesIn(everyCase()),
                         [](const testing::TestParamInfo<StoredStateCase>& info) {
                             return caseName(info.param);
                         });

} // namespace
