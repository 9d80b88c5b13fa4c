#include "passcode/PasscodeTestSupport.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "shared/SettingsKeys.h"
#include "support/UnprivilegedUser.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

enum class Flow { firstSet, change, turnOff };
// The store that cannot be written while the flow runs: the settings file (a folder in its place, from
// the start on), the data folder (made unwritable by its owner; the keychain's own folder stays
// writable), or the keychain file (a folder in its place while the flow runs; the file is back for the
// next start, as it was on disk).
enum class Store { preferencesFolder, dataFolderUnwritable, keychainUnwritable };
enum class Told { saved, passcodeNotSaved, lockNotSaved };

struct UnsavedFlowCase {
    Flow flow;
    Store store;
    Told told;
    // What the words say, in part: "saved" for a flow that ends as done, with no alert.
    const char* words;
    // The code that opens the lock after the words, the background and the next start: "none" when no
    // lock shows.
    const char* inForce;
};

constexpr const char* oldCode = "2580";
constexpr const char* newCode = "1111";
// A first set-up replaces a passcode from an earlier time, kept while the lock was off.
constexpr const char* earlierCode = "1357";

std::string caseName(const UnsavedFlowCase& item) {
    static const char* const flows[] = {"FirstSet", "Change", "TurnOff"};
    static const char* const stores[] = {"PreferencesFolder", "DataFolderUnwritable", "KeychainUnwritable"};
    return std::string(flows[static_cast<int>(item.flow)]) + stores[static_cast<int>(item.store)];
}

void PrintTo(const UnsavedFlowCase& item, std::ostream* out) {
    *out << caseName(item);
}

// Each passcode flow against each store that cannot be written: the words (an alert, or the flow's
// success) say what is in force, and exactly that is in force after the alert, after the background and
// at the next start.
class PasscodeUnsavedFlowTest : public PasscodeTest, public testing::WithParamInterface<UnsavedFlowCase> {
  protected:
    static std::string home() { return TestDataFolderEnvironment::home(); }

    void TearDown() override {
        ::chmod(home().c_str(), 0700);
        PasscodeTest::TearDown();
    }

    void breakStore() {
        switch (GetParam().store) {
        case Store::preferencesFolder:
            fs::remove(home() + "/Preferences.json");
            fs::create_directory(home() + "/Preferences.json");
            break;
        case Store::dataFolderUnwritable:
            ASSERT_EQ(::chmod(home().c_str(), 0500), 0);
            break;
        case Store::keychainUnwritable:
            fs::rename(Keychain::shared().filePath(), home() + "/keychain.json.kept");
            fs::create_directory(Keychain::shared().filePath());
            break;
        }
    }

    // The keychain's file as it was on disk, for the next start.
    void putKeychainBack() {
        if (GetParam().store != Store::keychainUnwritable) return;
        fs::remove(Keychain::shared().filePath());
        fs::rename(home() + "/keychain.json.kept", Keychain::shared().filePath());
    }

    // The code that opens the lock now: "none" when no lock shows; a wrong code leaves it up.
    std::string codeThatOpens() {
        driver->settle();
        if (!lockScreen()) return "none";
        for (const char* code : {earlierCode, oldCode, newCode}) {
            enter(code);
            if (!lockScreen()) return code;
        }
        return "no code opens it: " + driver->screenText();
    }

    // The flow's words: the alert (answered), or "saved" when the completion heard success.
    std::string runFlow() {
        auto heard = std::make_shared<std::vector<bool>>();
        auto completion = PasscodeCompletion(
            heard, std::function<void(std::vector<bool>&, bool)>(
                       [](std::vector<bool>& into, bool success) { into.push_back(success); }));
        switch (GetParam().flow) {
        case Flow::firstSet:
            coordinator->setupNewPasscodeWithCompletion(completion);
            driver->settle();
            enter(newCode);
            enter(newCode);
            break;
        case Flow::change:
            coordinator->changePasscodeWithCompletion(completion);
            driver->settle();
            enter(oldCode);
            enter(newCode);
            enter(newCode);
            break;
        case Flow::turnOff:
            coordinator->disablePasscodeProtectionWithCompletion(completion);
            driver->settle();
            enter(oldCode);
            break;
        }
        auto alert = driver->alert();
        if (!alert) return *heard == std::vector<bool>{true} ? "saved" : "nothing told";
        const std::string words = alert->alertTitle.value_or("") + ": " + alert->message.value_or("");
        EXPECT_TRUE(driver->tapAlertButton(alert->actions().front()->title));
        EXPECT_EQ(*heard, std::vector<bool>{false}) << "told as not done: " << words;
        return words;
    }
};

TEST_P(PasscodeUnsavedFlowTest, TheCodeThatOpensIsTheOneTheWordsSayIsInForce) {
    const auto [flow, store, told, words, inForce] = GetParam();
    if (store == Store::dataFolderUnwritable) RUN_AS_UNPRIVILEGED_USER();

    std::optional<std::string> earlierRecord;
    if (flow != Flow::firstSet) {
        protectWith(oldCode);
    } else if (store != Store::preferencesFolder) {
        // With settings that cannot be read, a stored passcode would hold the lock: no first set-up then.
        ASSERT_TRUE(coordinator->setPasscode(earlierCode));
        ASSERT_TRUE(coordinator->togglePasscodeProtection(false));
        earlierRecord = storedPasscodeRecord(Keychain::shared().filePath());
    }
    if (store != Store::keychainUnwritable) breakStore();
    start();
    if (flow != Flow::firstSet) {
        ASSERT_EQ(codeThatOpens(), oldCode) << "the lock at the start";
    }
    if (store == Store::keychainUnwritable) breakStore();

    const std::string said = runFlow();
    switch (told) {
    case Told::saved:
        EXPECT_EQ(said, "saved");
        break;
    case Told::passcodeNotSaved:
        EXPECT_TRUE(said.starts_with("Passcode Not Saved: ")) << said;
        break;
    case Told::lockNotSaved:
        EXPECT_TRUE(said.starts_with("Passcode Lock Not Saved: ")) << said;
        break;
    }
    EXPECT_NE(said.find(words), std::string::npos) << said;

    EXPECT_EQ(codeThatOpens(), "none") << "right after the words";
    UIApplication::sharedApplication().enterBackground();
    UIApplication::sharedApplication().enterForeground();
    EXPECT_EQ(codeThatOpens(), inForce) << "after the background";

    putKeychainBack();
    start();
    EXPECT_EQ(codeThatOpens(), inForce) << "at the next start";
    if (flow == Flow::firstSet) {
        EXPECT_EQ(storedPasscodeRecord(Keychain::shared().filePath()), earlierRecord)
            << "the keychain as it was";
    }
}

const UnsavedFlowCase everyFlowAndStore[] = {
    {Flow::firstSet, Store::preferencesFolder, Told::lockNotSaved,
     "could not be turned on, so it stays as it was", "none"},
    {Flow::firstSet, Store::dataFolderUnwritable, Told::lockNotSaved,
     "could not be turned on, so it stays as it was", "none"},
    {Flow::firstSet, Store::keychainUnwritable, Told::passcodeNotSaved, "the passcode lock stays off",
     "none"},
    {Flow::change, Store::preferencesFolder, Told::saved, "saved", newCode},
    {Flow::change, Store::dataFolderUnwritable, Told::saved, "saved", newCode},
    {Flow::change, Store::keychainUnwritable, Told::passcodeNotSaved,
     "the passcode that opened the lock still does", oldCode},
    {Flow::turnOff, Store::preferencesFolder, Told::lockNotSaved,
     "could not be turned off, so it stays as it was", oldCode},
    {Flow::turnOff, Store::dataFolderUnwritable, Told::lockNotSaved,
     "could not be turned off, so it stays as it was", oldCode},
    {Flow::turnOff, Store::keychainUnwritable, Told::saved, "saved", "none"},
};

// The keychain takes the new passcode and then refuses to take it back: the words say the lock holds with
// it, as it does while the settings cannot be read.
TEST_F(PasscodeTest, ANewPasscodeThatCannotBeTakenBackIsToldAsInForce) {
    const std::string home = TestDataFolderEnvironment::home();
    const std::string keychainFile = Keychain::shared().filePath();
    fs::create_directory(home + "/Preferences.json");
    start();
    ASSERT_FALSE(coordinator->isPasscodeProtectionOn());

    auto heard = std::make_shared<std::vector<bool>>();
    coordinator->setupNewPasscodeWithCompletion(PasscodeCompletion(
        heard, std::function<void(std::vector<bool>&, bool)>(
                   [](std::vector<bool>& into, bool success) { into.push_back(success); })));
    driver->settle();
    // What the screen does once the re-entry matches, with the keychain refusing in between.
    ASSERT_TRUE(coordinator->setPasscode(newCode));
    fs::rename(keychainFile, home + "/keychain.json.kept");
    fs::create_directory(keychainFile);
    coordinator->didSetupPasscode();

    auto alert = driver->alert();
    ASSERT_TRUE(alert) << driver->screenText();
    EXPECT_EQ(alert->alertTitle, "Passcode Lock Not Saved");
    EXPECT_NE(alert->message.value_or("").find("the passcode lock holds with it"), std::string::npos)
        << alert->message.value_or("");
    ASSERT_TRUE(driver->tapAlertButton(alert->actions().front()->title));
    EXPECT_EQ(*heard, std::vector<bool>{true}) << "the switch shows the lock on";

    UIApplication::sharedApplication().enterBackground();
    UIApplication::sharedApplication().enterForeground();
    ASSERT_TRUE(lockScreen());
    enter(newCode);
    EXPECT_FALSE(lockScreen()) << "after the background";

    fs::remove(keychainFile);
    fs::rename(home + "/keychain.json.kept", keychainFile);
    start();
    ASSERT_TRUE(lockScreen());
    enter(newCode);
    EXPECT_FALSE(lockScreen()) << "at the next start";
}

INSTANTIATE_TEST_SUITE_P(EveryStore, PasscodeUnsavedFlowTest, testing::ValuesIn(everyFlowAndStore),
                         [](const testing::TestParamInfo<UnsavedFlowCase>& info) {
                             return caseName(info.param);
                         });

} // namespace
