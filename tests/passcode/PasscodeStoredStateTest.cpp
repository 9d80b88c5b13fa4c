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
#include <map>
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
            EXPECT_EQ(nlohmann::json::parse(readTextFile(preferencesPath()))
                          .value(SettingsKey::passcodeProtectionEnabled, "(none)"),
                      "YES")
                << "the switch is not written";
            if (breakage == Breakage::unwritable) {
                EXPECT_EQ(storedPasscodeRecord(keychainPath()), passcodeRecord);
            }
        } else {
            EXPECT_EQ(storedPasscodeRecord(keychainPath()), passcodeRecord);
            // The device's new file in the damaged one's place.
            if (breakage == Breakage::damaged && fs::is_regular_file(fs::symlink_status(preferencesPath()))) {
                EXPECT_EQ(nlohmann::json::parse(readTextFile(preferencesPath()))
                              .value(SettingsKey::passcodeProtectionEnabled, "(none)"),
                          "(none)")
                    << "the device never sets the switch itself";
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

namespace sequences {

namespace fs = std::filesystem;

enum class Switch { setOn, setOff, neverSet };
// How each store is broken: a symbolic link (to a file holding another service's token, or other
// settings) is left in place; a damaged file (cut short) is moved aside and the device starts a new one.
enum class Breakage { keychainLinkSettingsDamaged, keychainDamagedSettingsLink, bothDamaged };
enum class Store { keychain, preferences };

struct SequenceCase {
    bool passcode;
    Switch switchSet;
    Breakage breakage;
    Store brokenFirst;
    Store putBackFirst;
};

std::string sequenceName(const SequenceCase& item) {
    static const char* const switches[] = {"SwitchOn", "SwitchOff", "SwitchNeverSet"};
    static const char* const breakages[] = {"KeychainLinkSettingsDamaged", "KeychainDamagedSettingsLink",
                                            "BothDamaged"};
    static const char* const stores[] = {"Keychain", "Preferences"};
    return std::string(item.passcode ? "Passcode" : "NoPasscode") +
           switches[static_cast<int>(item.switchSet)] + breakages[static_cast<int>(item.breakage)] + "Break" +
           stores[static_cast<int>(item.brokenFirst)] + "First" + "Restore" +
           stores[static_cast<int>(item.putBackFirst)] + "First";
}

void PrintTo(const SequenceCase& item, std::ostream* out) {
    *out << sequenceName(item);
}

// Where a store stands: as the user left it, broken now, or (a damaged file) moved aside, the device's new
// file in its place.
enum class Standing { asLeft, broken, movedAside };

// The keychain and the settings file are broken and put back, one after the other in each order, over
// several starts. At every start: a passcode that can be read is asked for unless the user turned the
// switch off, and opens the lock; a lock that holds because a store could not be read names the file and
// where it was left; the device never writes the switch; a lock with no passcode to check holds only for a
// switch the user set on or for a keychain that cannot be read.
class PasscodeStoreSequenceTest : public PasscodeTest, public testing::WithParamInterface<SequenceCase> {
  protected:
    static std::string home() { return TestDataFolderEnvironment::home(); }
    static std::string pathOf(Store store) {
        return store == Store::keychain ? home() + "/Keychain/keychain.json" : home() + "/Preferences.json";
    }
    bool isLink(Store store) const {
        const auto breakage = GetParam().breakage;
        return store == Store::keychain ? breakage == Breakage::keychainLinkSettingsDamaged
                                        : breakage == Breakage::keychainDamagedSettingsLink;
    }

    void breakStore(Store store) {
        const std::string path = pathOf(store);
        if (isLink(store)) {
            const std::string elsewhere = home() + "/elsewhere-" + fs::path(path).filename().string();
            writeTextFile(elsewhere, store == Store::keychain ? R"({"dropboxAccessToken":"theirs"})"
                                                              : R"({"AudioBitRate":64})");
            fs::remove(path);
            fs::create_symlink(elsewhere, path);
        } else {
            writeTextFile(path, good[store].substr(0, good[store].size() / 2));
        }
        standing[store] = Standing::broken;
    }

    void putBack(Store store) {
        const std::string path = pathOf(store);
        fs::remove(path);
        writeTextFile(path, good[store]);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        standing[store] = Standing::asLeft;
    }

    // The file a damaged store was moved to, beside it: the last one.
    static std::string movedAside(Store store) {
        const fs::path file(pathOf(store));
        std::string last;
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with(file.filename().string() + ".unreadable-"))
                last = std::max(last, entry.path().string());
        return last;
    }

    // One start, and what it must show; a damaged store is moved aside by it.
    void startAndCheck(const std::string& step) {
        const auto [passcode, switchSet, breakage, first, putBackFirst] = GetParam();
        start();
        const bool passcodeReadable = passcode && standing[Store::keychain] == Standing::asLeft;
        const bool keychainUnreadable = standing[Store::keychain] == Standing::broken;
        // What this start found damaged it moved aside.
        for (const auto store : {Store::keychain, Store::preferences})
            if (standing[store] == Standing::broken && !isLink(store)) standing[store] = Standing::movedAside;
        const bool switchKnown = standing[Store::preferences] == Standing::asLeft;
        const bool locks = switchKnown ? switchSet == Switch::setOn : keychainUnreadable || passcodeReadable;
        const std::string screen = driver->screenText();
        SCOPED_TRACE(step + "\n" + screen);

        ASSERT_EQ(lockScreen() != nullptr, locks);
        if (fs::is_regular_file(fs::symlink_status(pathOf(Store::preferences)))) {
            const auto stored =
                nlohmann::json::parse(readTextFile(pathOf(Store::preferences)), nullptr, false);
            const std::string expected = switchKnown && switchSet != Switch::neverSet
                                             ? (switchSet == Switch::setOn ? "YES" : "NO")
                                             : "(none)";
            if (stored.is_object()) {
                EXPECT_EQ(stored.value(SettingsKey::passcodeProtectionEnabled, "(none)"), expected)
                    << "the device never sets the switch";
            }
        }
        if (!locks) return;
        const std::string notice = lockScreen()->lblNotice ? lockScreen()->lblNotice->text : "";
        if (!switchKnown) {
            EXPECT_NE(notice.find(pathOf(Store::preferences)), std::string::npos)
                << "names the settings file";
            if (standing[Store::preferences] == Standing::movedAside) {
                EXPECT_NE(notice.find(movedAside(Store::preferences)), std::string::npos)
                    << "and where it went";
            }
        }
        if (!passcodeReadable) {
            EXPECT_NE(notice.find(pathOf(Store::keychain)), std::string::npos) << "names the keychain";
            if (standing[Store::keychain] == Standing::movedAside) {
                EXPECT_NE(notice.find(movedAside(Store::keychain)), std::string::npos) << "and where it went";
            }
        }
        if (passcodeReadable) {
            enter("2580");
            EXPECT_FALSE(lockScreen()) << "the stored passcode opens it";
        }
    }

    std::map<Store, std::string> good;
    std::map<Store, Standing> standing{{Store::keychain, Standing::asLeft},
                                       {Store::preferences, Standing::asLeft}};
};

TEST_P(PasscodeStoreSequenceTest, EveryStartAsksForAStoredPasscodeAndNoneIsUnpassableByTheDevicesOwnSwitch) {
    const auto [passcode, switchSet, breakage, first, putBackFirst] = GetParam();
    ASSERT_TRUE(Keychain::shared().setString("mine", "dropboxAccessToken"));
    if (passcode) {
        ASSERT_TRUE(coordinator->setPasscode("2580"));
    }
    defaults().setObject(160, SettingsKey::audioBitRate);
    if (switchSet != Switch::neverSet) {
        ASSERT_TRUE(coordinator->togglePasscodeProtection(switchSet == Switch::setOn));
    }
    coordinator->dismissLockScreen();
    good[Store::keychain] = readTextFile(pathOf(Store::keychain));
    good[Store::preferences] = readTextFile(pathOf(Store::preferences));
    const Store second = first == Store::keychain ? Store::preferences : Store::keychain;
    const Store putBackSecond = putBackFirst == Store::keychain ? Store::preferences : Store::keychain;

    breakStore(first);
    startAndCheck("the first store broken");
    breakStore(second);
    startAndCheck("both broken");
    startAndCheck("both broken, again");
    putBack(putBackFirst);
    startAndCheck("one put back");
    putBack(putBackSecond);
    startAndCheck("both put back");
    startAndCheck("both put back, again");
}

std::vector<SequenceCase> everySequence() {
    std::vector<SequenceCase> cases;
    for (const bool passcode : {true, false})
        for (const auto switchSet : {Switch::setOn, Switch::setOff, Switch::neverSet})
            for (const auto breakage : {Breakage::keychainLinkSettingsDamaged,
                                        Breakage::keychainDamagedSettingsLink, Breakage::bothDamaged})
                for (const auto first : {Store::keychain, Store::preferences})
                    for (const auto putBackFirst : {Store::keychain, Store::preferences})
                        cases.push_back({passcode, switchSet, breakage, first, putBackFirst});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, PasscodeStoreSequenceTest, testing::ValuesIn(everySequence()),
                         [](const testing::TestParamInfo<SequenceCase>& info) {
                             return sequenceName(info.param);
                         });

} // namespace sequences
