#include "FTPScreenTestSupport.h"

#include "cloud/ftp/FTPSettingViewController.h"
#include "cloud/ftp/FTPStoredSettings.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/security/Keychain.h"
#include "support/HostileAnswerTable.h"
#include "support/RefusedKeychain.h"

#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace {

class FTPSettingViewControllerTest : public FTPScreenTest {
  protected:
    std::shared_ptr<FTPSettingViewController> showForm() {
        auto form = std::make_shared<FTPSettingViewController>();
        present(form);
        return form;
    }
    // Fills the form and taps Login; waits for the test to end.
    void login(FTPSettingViewController& form, const std::string& hostText, const std::string& user,
               const std::string& password) {
        form.hostName->text = hostText;
        form.userName->text = user;
        form.passWord->text = password;
        form.port->text = "My server";
        ASSERT_TRUE(driver.tap("ftp.loginButton"));
        ASSERT_TRUE(until([&] { return !form.isReceiving(); }));
        driver.settle();
    }
    bool formShown() { return root->presentedViewController() != nullptr; }
    std::optional<std::string> stored(const char* key) {
        return NSUserDefaults::standardUserDefaults().stringForKey(key);
    }
    static std::string userName() { return getpwuid(getuid())->pw_name; }
};

TEST_F(FTPSettingViewControllerTest, RowsRunUsernamePasswordHostTitle) {
    auto form = showForm();
    std::vector<std::string> placeholders;
    for (auto* field : {&form->userName, &form->passWord, &form->hostName, &form->port})
        placeholders.push_back((*field)->placeholder);
    EXPECT_EQ(placeholders, (std::vector<std::string>{"  Username (optional)", "  Password (optional)",
                                                      "  Host:Port (Required)", "  Title"}));
    EXPECT_TRUE(form->passWord->secureTextEntry);
    EXPECT_EQ(form->title(), "FTP Server");
}

TEST_F(FTPSettingViewControllerTest, ASuccessfulLoginClosesTheFormAndStoresTheOwner) {
    std::ofstream(server->root() + "/song.mp3") << "x";
    auto form = showForm();
    login(*form, server->location(), FTPTestServer::oddPassword.name, FTPTestServer::oddPassword.password);
    EXPECT_FALSE(formShown());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(FTPSettingKey::success));
    EXPECT_EQ(stored(FTPSettingKey::hostName), userName());
    EXPECT_EQ(stored(FTPSettingKey::host), server->location());
    EXPECT_EQ(stored(FTPSettingKey::title), "My server");
    EXPECT_EQ(Keychain::shared().stringForAccount(FTPSettingKey::password),
              FTPTestServer::oddPassword.password);
    EXPECT_EQ(requestTable(), (std::vector<std::string>{" USER odd 331", "odd LIST / 226"}));
    // The password goes to libcurl as an option and is kept in the keychain only.
    EXPECT_TRUE(recordedURLs.urlsWithUserInformation().empty());
    EXPECT_EQ(preferencesText().find(FTPTestServer::oddPassword.password), std::string::npos);
    EXPECT_FALSE(console.contains(FTPTestServer::oddPassword.password));
}

TEST_F(FTPSettingViewControllerTest, ASignInTheKeychainCannotKeepIsToldInAnAlert) {
    refuseKeychainSaves();
    auto form = showForm();
    login(*form, server->location(), FTPTestServer::oddPassword.name, FTPTestServer::oddPassword.password);
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey(FTPSettingKey::success));
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertTitle, "Sign-in Not Saved");
    EXPECT_EQ(driver.alert()->message, "Your FTP sign-in could not be saved in the keychain, so you will be "
                                       "asked to sign in again.");
    EXPECT_TRUE(console.contains("The FTP sign-in could not be saved in the keychain"));
}

TEST_F(FTPSettingViewControllerTest, AWrongPasswordKeepsTheFormOpenWithTheAlert) {
    auto form = showForm();
    login(*form, server->location(), FTPTestServer::writer.name, "wrong");
    EXPECT_TRUE(formShown());
    EXPECT_EQ(alertTitle(), "Login Failed") << "the cause, not a server out of reach";
    EXPECT_EQ(form->status, "Stream open error");
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(FTPSettingKey::success));
    // The values typed are stored whatever the result.
    EXPECT_EQ(stored(FTPSettingKey::userName), FTPTestServer::writer.name);
}

TEST_F(FTPSettingViewControllerTest, ARootListingWithoutEndEndsAtTheCapTold) {
    HostileLimits limits;
    server->listWithoutEnd();
    auto form = showForm();
    login(*form, server->location(), FTPTestServer::writer.name, FTPTestServer::writer.password);
    EXPECT_TRUE(formShown());
    EXPECT_EQ(alertTitle(), "Listing too long");
    EXPECT_EQ(form->status, "Listing too long");
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().boolForKey(FTPSettingKey::success));
}

TEST_F(FTPSettingViewControllerTest, BlanksGiveInvalidURLWithoutAlertAndAnEmptyHostAsks) {
    auto form = showForm();
    login(*form, "   ", "", "");
    EXPECT_EQ(form->status, "Invalid URL");
    EXPECT_EQ(driver.alert(), nullptr);
    EXPECT_EQ(stored(FTPSettingKey::host), "   ");

    form->hostName->text = "";
    ASSERT_TRUE(driver.tap("ftp.loginButton"));
    ASSERT_NE(driver.alert(), nullptr);
    EXPECT_EQ(driver.alert()->message, "Host ip is required to connect FTP");
    EXPECT_EQ(stored(FTPSettingKey::host), "   ");
}

TEST_F(FTPSettingViewControllerTest, AHostWithUserInformationIsRefusedAndKeptNowhere) {
    const std::string port = server->location().substr(server->location().rfind(':') + 1);
    auto form = showForm();
    const std::vector<std::string> hosts = {"ftp://writer:secret@127.0.0.1:" + port,
                                            "writer:secret@127.0.0.1:" + port,
                                            "FTP://writer@127.0.0.1:" + port + "/folder", "secret@127.0.0.1"};
    for (const auto& host : hosts) {
        SCOPED_TRACE(host);
        login(*form, host, "", "");
        EXPECT_TRUE(formShown()) << "the test refuses it";
        if (driver.alert()) {
            EXPECT_TRUE(driver.tapAlertButton(driver.alert()->actions().front()->title));
        }
        for (const char* key : {FTPSettingKey::host, FTPSettingKey::title, FTPSettingKey::userName})
            EXPECT_FALSE(stored(key)) << key;
        EXPECT_EQ(preferencesText().find("secret"), std::string::npos);
    }
    EXPECT_TRUE(recordedURLs.urlsWithUserInformation().empty());
}

TEST_F(FTPSettingViewControllerTest, AnEmptyUserNameLogsInAnonymouslyAndAnEmptyRootKeepsTheOwner) {
    NSUserDefaults::standardUserDefaults().setString("earlier", FTPSettingKey::hostName);
    auto form = showForm();
    login(*form, server->location(), "", "typed but unused");
    EXPECT_FALSE(formShown());
    EXPECT_EQ(stored(FTPSettingKey::hostName), "earlier");
    EXPECT_EQ(requestTable(), (std::vector<std::string>{" USER anonymous 331", "anonymous LIST / 226"}));
}

TEST_F(FTPSettingViewControllerTest, CancelWhileATestRunsEndsItAndLeavesWithoutAVerdict) {
    auto form = showForm();
    form->hostName->text = server->location();
    form->checkFTPSetting();
    ASSERT_TRUE(form->isReceiving());
    ASSERT_TRUE(driver.tap("ftp.cancelButton"));
    EXPECT_FALSE(form->isReceiving());
    driver.settle();
    EXPECT_FALSE(formShown());
    EXPECT_EQ(driver.alert(), nullptr);
    EXPECT_FALSE(NSUserDefaults::standardUserDefaults().objectForKey(FTPSettingKey::success).has_value());
}

TEST_F(FTPSettingViewControllerTest, LoginWhileATestRunsDoesNothing) {
    auto form = showForm();
    form->hostName->text = server->location();
    form->checkFTPSetting();
    const auto running = form->networkStream;
    ASSERT_TRUE(running);
    form->checkFTPSetting();
    EXPECT_EQ(form->networkStream, running);
    ASSERT_TRUE(until([&] { return !form->isReceiving(); }));
}

} // namespace
