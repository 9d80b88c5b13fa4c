/*
 * Tests the WebDAV login form: which addresses it refuses before doing anything, how a good
 * sign-in is stored, and how refusals and keychain failures are shown. Each test shows a fresh
 * WebDavLogin over the base fixture's presenter, fills its four fields through the driver and taps
 * login, then waits for the form to close or for an alert. Servers are either a RcloneWebDAVServer
 * with a fixed login, over plain HTTP or self-signed TLS, or a scripted recording server for
 * chosen statuses. Success is read from the webDavSuccess user default, and stored data from
 * WebDavAccount, the keychain and the preferences file.
 */
#include "WebDavScreenTest.h"

#include "cloud/webdav/WebDavAccount.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/kits/webdav/WebDAVError.h"
#include "platform/security/Keychain.h"
#include "support/RefusedKeychain.h"
#include "support/TemporaryFolder.h"
#include "support/WebDAVRecordingServer.h"

#include <fstream>
#include <sstream>

namespace {

RcloneWebDAVServerOptions withLogin(const std::string& user, const std::string& password,
                                    RcloneWebDAVTransport transport = RcloneWebDAVTransport::http) {
    RcloneWebDAVServerOptions options;
    options.login = RcloneWebDAVLogin{user, password};
    options.transport = transport;
    return options;
}

class WebDavLoginTest : public WebDavScreenTest {
  protected:
    std::shared_ptr<WebDavLogin> showForm() {
        auto form = std::make_shared<WebDavLogin>();
        present(form);
        return form;
    }
    void fillIn(const std::string& user, const std::string& password, const std::string& address,
                const std::string& description = "") {
        EXPECT_TRUE(driver.type("webdav.userName", user));
        EXPECT_TRUE(driver.type("webdav.password", password));
        EXPECT_TRUE(driver.type("webdav.serverURL", address));
        EXPECT_TRUE(driver.type("webdav.description", description));
    }
    // Reads the flag a successful login sets; it stays false after a refused one.
    bool succeeded() const { return NSUserDefaults::standardUserDefaults().boolForKey("webDavSuccess"); }
};

TEST_F(WebDavLoginTest, RefusesAddressesOutsideTheRuleBeforeStoringOrSending) {
    // Refused: a numeric IP host, an upper-case scheme, no trailing slash, a space in the host,
    // and an empty address.
    const char* refused[] = {"http://127.0.0.1:8080/", "HTTP://host/", "http://host", "http://a b/", ""};
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        auto form = showForm();
        fillIn("anna", "secret", address);
        ASSERT_TRUE(driver.tap("webdav.loginButton"));
        auto alert = driver.alert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle, "WebDAV Login");
        EXPECT_TRUE(driver.tapAlertButton("OK"));
        // The refusal comes before anything is stored or sent: no login address is saved and no
        // client exists.
        EXPECT_FALSE(NSUserDefaults::standardUserDefaults().stringForKey("WDLogin"));
        EXPECT_FALSE(form->client());
        EXPECT_TRUE(driver.tap("webdav.cancelButton"));
        EXPECT_TRUE(closed());
    }
    // isUrl is called directly on two addresses it must accept.
    for (const char* address : {"http://host/", "http://a|b"}) {
        SCOPED_TRACE(address);
        EXPECT_TRUE(WebDavLogin::isUrl(address));
    }
}

TEST_F(WebDavLoginTest, RightCredentialsCloseTheFormAndKeepThePasswordOnlyInTheKeychain) {
    // A password with a colon and a non-ASCII letter, to check that neither is lost between form,
    // request and keychain.
    RcloneWebDAVServer server(withLogin("anna", "Pa55:wörd"));
    reachOnLocalhost(server.port());
    showForm();
    fillIn("anna", "Pa55:wörd", "http://localhost/", "home server");
    ASSERT_TRUE(driver.tap("webdav.loginButton"));
    ASSERT_TRUE(until([&] { return closed(); }));
    EXPECT_TRUE(succeeded());

    const auto stored = WebDavAccount::stored();
    EXPECT_EQ(stored.userName, "anna");
    EXPECT_EQ(stored.password, "Pa55:wörd");
    EXPECT_EQ(stored.login, "http://localhost/");
    EXPECT_EQ(stored.description, "home server");
    // The password must appear neither in user defaults, nor in the preferences file on disk, nor
    // in console output; the keychain alone holds it.
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().stringForKey("WDPassword"));
    EXPECT_EQ(Keychain::shared().stringForAccount("WDPassword"), "Pa55:wörd");
    const std::string preferences = readTextFile(ApplicationHome::preferencesPath());
    EXPECT_NE(preferences.find("WDLogin"), std::string::npos);
    EXPECT_EQ(preferences.find("Pa55"), std::string::npos);
    EXPECT_FALSE(console.contains("Pa55"));
}

TEST_F(WebDavLoginTest, ASignInTheKeychainCannotKeepIsToldInAnAlert) {
    RcloneWebDAVServer server(withLogin("anna", "secret"));
    reachOnLocalhost(server.port());
    // Keychain saves fail from here on, after the server is set up.
    refuseKeychainSaves();
    showForm();
    fillIn("anna", "secret", "http://localhost/");
    ASSERT_TRUE(driver.tap("webdav.loginButton"));
    // Waits for success, not for the alert: the sign-in itself still works and the alert is shown
    // after it.
    ASSERT_TRUE(until([&] { return succeeded(); }));
    driver.settle();
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertTitle, "Sign-in Not Saved");
    EXPECT_EQ(driver.alert()->message,
              "Your WebDAV sign-in could not be saved in the keychain, so you will be "
              "asked to sign in again.");
    EXPECT_TRUE(console.contains("The WebDAV sign-in could not be saved in the keychain"));
}

TEST_F(WebDavLoginTest, AWrongPasswordShowsLoginErrorAndTheNextCheckSendsTheChangedFields) {
    RcloneWebDAVServer server(withLogin("anna", "right"));
    reachOnLocalhost(server.port());
    auto form = showForm();
    fillIn("anna", "wrong", "http://localhost/");
    ASSERT_TRUE(driver.tap("webdav.loginButton"));
    ASSERT_TRUE(untilAlertView("Login error"));
    // The expected message is the description of the library's authentication error, not a fixed
    // string.
    EXPECT_EQ(alertViewMessage(), webDAVAuthenticationFailedError().localizedDescription);
    EXPECT_FALSE(closed());
    EXPECT_FALSE(succeeded());
    // The entries typed stay stored after a refusal.
    EXPECT_EQ(Keychain::shared().stringForAccount("WDPassword"), "wrong");
    ASSERT_TRUE(driver.tapAlertButton("Ok"));

    // Only the password is retyped, and the next check must send the changed value.
    ASSERT_TRUE(driver.type("webdav.password", "right"));
    ASSERT_TRUE(driver.tap("webdav.loginButton"));
    ASSERT_TRUE(until([&] { return closed(); }));
    EXPECT_TRUE(succeeded());
}

TEST_F(WebDavLoginTest, RefusalsShowTheirOwnTexts) {
    struct Case {
        int status;
        const char* message;
    };
    const Case cases[] = {{403, "Forbidden Request"}, {500, "Unexpected condition, Internal Server Error"}};
    for (const auto& refusal : cases) {
        SCOPED_TRACE(refusal.status);
        // A new server for each status, with the redirect pointed at its port each time.
        WebDAVRecordingServer server;
        server.setAnswers({WebDAVScriptedAnswer{"PROPFIND", "*", refusal.status, {}, "", "", 0}});
        const std::string base = server.baseURL();
        reachOnLocalhost(std::stoi(base.substr(base.rfind(':') + 1)));
        showForm();
        fillIn("anna", "secret", "http://localhost/");
        ASSERT_TRUE(driver.tap("webdav.loginButton"));
        ASSERT_TRUE(untilAlertView("Login error"));
        EXPECT_EQ(alertViewMessage(), refusal.message);
        ASSERT_TRUE(driver.tapAlertButton("Ok"));
        // Cancel closes the form so that the next case can show a new one.
        ASSERT_TRUE(driver.tap("webdav.cancelButton"));
    }
}

TEST_F(WebDavLoginTest, ASelfSignedServerIsNotTrusted) {
    // Only https is served, so the login goes through the 443 redirect to a server whose
    // certificate is self-signed.
    RcloneWebDAVServer server(withLogin("anna", "secret", RcloneWebDAVTransport::httpsSelfSigned));
    reachOnLocalhost(server.port());
    showForm();
    fillIn("anna", "secret", "https://localhost/");
    ASSERT_TRUE(driver.tap("webdav.loginButton"));
    ASSERT_TRUE(untilAlertView("Login error"));
    EXPECT_FALSE(alertViewMessage().empty());
    EXPECT_FALSE(succeeded());
    EXPECT_FALSE(closed());
}

TEST_F(WebDavLoginTest, ReopeningPrefillsTheStoredTexts) {
    // Stored before the form is shown, so its fields are filled from it.
    WebDavAccount{"anna", "secret", "http://localhost/", ""}.store();
    auto form = showForm();
    EXPECT_EQ(form->userName->text, "anna");
    EXPECT_EQ(form->passWord->text, "secret");
    EXPECT_TRUE(form->passWord->secureTextEntry);
    EXPECT_EQ(form->hostName->text, "http://localhost/");
    // The field named port holds the description, as its placeholder shows; the stored description
    // is empty here.
    EXPECT_EQ(form->port->text, "");
    EXPECT_EQ(form->port->placeholder, "  Description");
    const std::string screen = driver.screenText();
    // The password is in its field but masked, so it must not appear in the screen text.
    EXPECT_EQ(screen.find("secret"), std::string::npos) << screen;
}

} // namespace
