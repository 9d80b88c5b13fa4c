/*
 * Drives the SugarSync sign-in form through the screen driver against the fake service that
 * SugarsyncScreenTest sets up. Tests type into fields and tap buttons by their accessibility
 * names. Each test starts from a freshly presented form. It then checks what the form leaves
 * behind: the login button's state, alerts, the requests the fake received, the user name in the
 * preferences, the password in the keychain and the console output. The blank-name fixture changes
 * the fake's account in its constructor, which runs before SetUp builds the fake.
 */
#include "cloud/sugarsync/SugarsyncScreenTestSupport.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/Keychain.h"
#include "platform/system/Reachability.h"
#include "platform/uikit/UIBarButtonItem.h"

#include "support/ConsoleCapture.h"
#include "support/RefusedKeychain.h"

#include <gtest/gtest.h>

namespace {

class SugarsyncLoginVCTest : public SugarsyncScreenTest {
  protected:
    // The form is presented only after the base SetUp has started the fake and shown the host, so
    // every test begins with the form on screen and both fields empty.
    void SetUp() override {
        SugarsyncScreenTest::SetUp();
        form = std::make_shared<SugarsyncLoginVC>();
        present(form);
    }
    // The login button is the form's right bar button, and its enabled flag is what the user sees
    // as Login being available.
    bool loginEnabled() { return form->navigationItem().rightBarButtonItem()->enabled; }
    // Gives an empty optional when the form stored no name under its key, which is what the
    // rejected and cancelled sign-ins expect.
    std::optional<std::string> storedUserName() {
        return NSUserDefaults::standardUserDefaults().stringForKey(SugarsyncLoginVC::userNameKey);
    }
    std::shared_ptr<SugarsyncLoginVC> form;
};

TEST_F(SugarsyncLoginVCTest, LoginIsEnabledOnlyWhileBothFieldsHoldText) {
    EXPECT_FALSE(loginEnabled());
    ASSERT_TRUE(driver.type("sugarsync.login.email", "a"));
    EXPECT_FALSE(loginEnabled());
    ASSERT_TRUE(driver.type("sugarsync.login.password", "p"));
    EXPECT_TRUE(loginEnabled());
    // Clearing either field disables the button again, so the rule is checked on every edit and
    // not only on the first fill.
    ASSERT_TRUE(driver.type("sugarsync.login.email", ""));
    EXPECT_FALSE(loginEnabled());
}

TEST_F(SugarsyncLoginVCTest, WithoutANetworkOnlyTheNetworkAlertShowsAndNothingIsSent) {
    // The probe now answers a default Flags instead of the {true, false, false} that SetUp
    // installs. The form must stop at the network alert before any request leaves.
    Reachability::setProbe([] { return Reachability::Flags{}; });
    ASSERT_TRUE(driver.type("sugarsync.login.email", SugarSyncFakeService::defaultUserName));
    ASSERT_TRUE(driver.type("sugarsync.login.password", SugarSyncFakeService::defaultPassword));
    ASSERT_TRUE(driver.tap("sugarsync.login.login"));
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertTitle, NSLocalizedString("network_alert_title"));
    EXPECT_EQ(driver.alert()->message, NSLocalizedString("network_alert_message"));
    // Waits for the request count to stay put, so a sign-in sent after the alert would still show
    // up in the server's list below.
    EXPECT_TRUE(untilQuiet());
    EXPECT_TRUE(service->server().requests().empty());
    EXPECT_FALSE(delegate->hud());
}

class SugarsyncLoginWithBlanksTest : public SugarsyncLoginVCTest {
  protected:
    // Set before SetUp creates the fake, so the account itself has the blanks. The sign-in below
    // succeeds only if the form sends the name untrimmed.
    SugarsyncLoginWithBlanksTest() { serviceUserName = " jdoe@example.com "; }
};

TEST_F(SugarsyncLoginWithBlanksTest, ASignInKeepsTheNameAsTypedAndThePasswordOnlyInTheKeychain) {
    ASSERT_TRUE(driver.type("sugarsync.login.email", " jdoe@example.com "));
    ASSERT_TRUE(driver.type("sugarsync.login.password", SugarSyncFakeService::defaultPassword));
    ASSERT_TRUE(driver.tap("sugarsync.login.login"));
    ASSERT_TRUE(until([&] { return closed(); }));
    // The preference holds the name exactly as typed, with its leading and trailing spaces.
    EXPECT_EQ(storedUserName(), " jdoe@example.com ");
    EXPECT_EQ(Keychain::shared().stringForAccount(SugarsyncLoginVC::passwordAccount),
              SugarSyncFakeService::defaultPassword);
    // The old preference key must stay empty; the password is expected only in the keychain.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().stringForKey("SugarSyncPassword"));
    // Nothing else opens.
    EXPECT_FALSE(host->presentedViewController());
}

TEST_F(SugarsyncLoginVCTest, ASignInTheKeychainCannotKeepIsToldInAnAlert) {
    // Keychain saves fail from here on, while the fake still accepts the sign-in.
    refuseKeychainSaves();
    ConsoleCapture console;
    ASSERT_TRUE(driver.type("sugarsync.login.email", SugarSyncFakeService::defaultUserName));
    ASSERT_TRUE(driver.type("sugarsync.login.password", SugarSyncFakeService::defaultPassword));
    ASSERT_TRUE(driver.tap("sugarsync.login.login"));
    // The form closes and the alert takes its place.
    ASSERT_TRUE(until([&] { return driver.alert() != nullptr; }));
    EXPECT_NE(host->presentedViewController(), form);
    EXPECT_EQ(driver.alert()->alertTitle, "Sign-in Not Saved");
    EXPECT_EQ(driver.alert()->message,
              "Your SugarSync sign-in could not be saved in the keychain, so you will be "
              "asked to sign in again.");
    // The failure is also logged to the console, in wording apart from the alert's.
    EXPECT_TRUE(console.contains("The SugarSync sign-in could not be saved in the keychain"));
}

TEST_F(SugarsyncLoginVCTest, ARejectedSignInShowsTheFailureAndStoresNothing) {
    ASSERT_TRUE(driver.type("sugarsync.login.email", SugarSyncFakeService::defaultUserName));
    ASSERT_TRUE(driver.type("sugarsync.login.password", "wrong"));
    ASSERT_TRUE(driver.tap("sugarsync.login.login"));
    ASSERT_TRUE(until([&] { return driver.alert() != nullptr; }));
    EXPECT_EQ(driver.alert()->alertTitle, NSLocalizedString("Login failed due to some error"));
    EXPECT_EQ(driver.alert()->message, NSLocalizedString("SugarSync Login"));
    // A rejected sign-in leaves the form up. Nothing is written to the preferences or the
    // keychain, and the password field keeps what was typed.
    EXPECT_FALSE(closed());
    EXPECT_FALSE(storedUserName());
    EXPECT_FALSE(Keychain::shared().stringForAccount(SugarsyncLoginVC::passwordAccount));
    EXPECT_EQ(form->passwordField->text, "wrong");
}

TEST_F(SugarsyncLoginVCTest, ACancelledSignInsLateAnswerChangesNothing) {
    // The fake holds every answer until it has seen two requests, so the sign-in stays unanswered
    // while the form is cancelled.
    service->server().holdAnswersUntilRequestCount(2);
    ASSERT_TRUE(driver.type("sugarsync.login.email", SugarSyncFakeService::defaultUserName));
    ASSERT_TRUE(driver.type("sugarsync.login.password", SugarSyncFakeService::defaultPassword));
    ASSERT_TRUE(driver.tap("sugarsync.login.login"));
    // Cancels only once the sign-in has reached the server, so the test covers a request in flight
    // rather than one never sent.
    ASSERT_TRUE(service->server().waitForRequestCount(1, 10));
    ASSERT_TRUE(driver.tap("sugarsync.login.cancel"));
    EXPECT_TRUE(closed());
    // A second request lets the held sign-in be answered.
    httplib::Client(service->server().baseURL()).Get("/release");
    // Lets the held answer reach the client. A form that still acted on it would store the name,
    // save the password or show an alert.
    EXPECT_TRUE(untilQuiet());
    EXPECT_FALSE(storedUserName()) << "the sign-in was let go with the form";
    EXPECT_FALSE(Keychain::shared().stringForAccount(SugarsyncLoginVC::passwordAccount));
    EXPECT_FALSE(driver.alert());
}

TEST_F(SugarsyncLoginVCTest, ReturnInThePasswordFieldSignsInEvenWhileLoginIsDisabled) {
    // Only the password is filled, so the button stays disabled, yet Return still sends exactly
    // one authorization request. The fake rejects it, and the failure alert shows.
    ASSERT_TRUE(driver.type("sugarsync.login.password", "anything"));
    ASSERT_FALSE(loginEnabled());
    ASSERT_TRUE(driver.pressReturn("sugarsync.login.password"));
    ASSERT_TRUE(until([&] { return driver.alert() != nullptr; }));
    EXPECT_EQ(driver.alert()->alertTitle, NSLocalizedString("Login failed due to some error"));
    ASSERT_EQ(service->server().requests().size(), 1u);
    EXPECT_EQ(service->server().requests().front().path, "/app-authorization");
}

// Signs in, lists the root, reads the screen and signs out before searching the preferences file
// and the console. This way every secret has passed through each step that could log or save it.
TEST_F(SugarsyncLoginVCTest, NoPasswordOrTokenReachesThePreferencesOrTheConsole) {
    ConsoleCapture console;
    ASSERT_TRUE(driver.type("sugarsync.login.email", SugarSyncFakeService::defaultUserName));
    ASSERT_TRUE(driver.type("sugarsync.login.password", SugarSyncFakeService::defaultPassword));
    ASSERT_TRUE(driver.tap("sugarsync.login.login"));
    ASSERT_TRUE(until([&] { return closed(); }));
    auto browser = showRoot();
    (void)driver.screenText();
    ASSERT_TRUE(driver.tap("sugarsync.logout"));
    // Flushes the defaults so that the file read next holds everything set during the run.
    ASSERT_TRUE(NSUserDefaults::standardUserDefaults().synchronize());
    const std::string preferences = readTextFile(ApplicationHome::preferencesPath());
    std::vector<std::string> secrets = {SugarSyncFakeService::defaultPassword};
    // Issued tokens are URLs, and the last path component of each one is what gets searched for.
    for (const auto& token : service->issuedRefreshTokens())
        secrets.push_back(URL::URLWithString(token).lastPathComponent());
    for (const auto& token : service->issuedAccessTokens())
        secrets.push_back(URL::URLWithString(token).lastPathComponent());
    // Requires at least three strings, the password plus issued tokens, so a run that issued no
    // tokens cannot pass by searching for almost nothing.
    ASSERT_GE(secrets.size(), 3u);
    for (const auto& secret : secrets) {
        EXPECT_EQ(preferences.find(secret), std::string::npos) << secret;
        for (const auto& line : console.lines())
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

} // namespace
