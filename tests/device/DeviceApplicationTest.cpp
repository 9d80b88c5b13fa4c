#include "app/AppDelegate.h"
#include "app/ApplicationResources.h"
#include "app/SharedAppDelegate.h"
#include "cloud/services/DriveListVC.h"
#include "device/Device.h"
#include "device/DeviceTestSupport.h"
#include "passcode/PasscodeCoordinator.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/system/AppEvents.h"
#include "platform/system/PermissionStore.h"
#include "platform/system/Reachability.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "settings/AppRater.h"
#include "shared/AppServices.h"
#include "shared/DocumentsLayout.h"
#include "shared/ServiceConfiguration.h"
#include "shared/SettingsKeys.h"
#include "support/DataFolderTest.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TemporaryFolder.h"
#include "support/cloud/SugarSyncFakeService.h"
#include "support/http/LocalHTTPServer.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// The device over the application as main() starts it: through the application delegate.
class DeviceApplicationTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        registerApplicationResources();
        forget();
        // The home screen asks for tracking half a second after it appears; on a slow machine the question
        // would take the script's next line as its answer.
        PermissionStore::setAnswer("tracking", false);
    }
    void TearDown() override {
        settleWorkOfEndedDevice();
        forget();
    }
    static void forget() {
        UIApplication::sharedApplication().reset();
        PasscodeCoordinator::resetSharedCoordinator();
        resetAppServices();
    }
    static std::string run(const std::string& script) {
        auto input = std::make_shared<std::istringstream>(script);
        std::ostringstream output;
        Device device(input, output);
        device.setEchoCommands(true);
        device.run();
        return output.str();
    }
};

TEST_F(DeviceApplicationTest, TheDeviceStartsOnTheEmptyHomeScreenAndBecomingActiveIsLogged) {
    std::filesystem::remove(AppEvents::eventLogPath());
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    const std::string output = run("background\nforeground\nquit\n");
    EXPECT_EQ(output.find("== Recordings =="), 0u) << output;
    EXPECT_NE(output.find("No Recordings Yet"), std::string::npos) << output;
    const std::string log = readTextFile(AppEvents::eventLogPath());
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    EXPECT_NE(log.find(" app_activated\n"), std::string::npos) << log;
}

TEST_F(DeviceApplicationTest, TouchesReachTheLockWindowAboveTheKeyWindow) {
    ASSERT_TRUE(PasscodeCoordinator::sharedCoordinator()->setPasscode("1357"));
    NSUserDefaults::standardUserDefaults().setString("YES", SettingsKey::passcodeProtectionEnabled);
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    const std::string output = run("tap passcode.digit.1\ntap 3\ntap home.sortButton\nquit\n");
    EXPECT_NE(output.find("-- window level 2001 (passcode.window) --\n== Passcode ==\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("view (passcode.entry) \"2 of 4 digits entered\""), std::string::npos) << output;
    EXPECT_NE(output.find("> tap home.sortButton\n! nothing on screen is called home.sortButton"),
              std::string::npos)
        << "the lock covers the home screen\n"
        << output;
}

TEST_F(DeviceApplicationTest, UnderTheLockNoCommandOpensAScreenAndNothingBeneathShows) {
    { std::ofstream(documentsPath() + "/Salary talk.mp3") << "not really sound"; }
    ASSERT_TRUE(PasscodeCoordinator::sharedCoordinator()->setPasscode("1357"));
    NSUserDefaults::standardUserDefaults().setString("YES", SettingsKey::passcodeProtectionEnabled);
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    const std::vector<std::string> opening = {"clouds",
                                              "clouds upload",
                                              "ftp",
                                              "ftp settings",
                                              "ftp put",
                                              "ftp upload",
                                              "webdav",
                                              "webdav account",
                                              "rate now",
                                              "onboarding",
                                              "box-accounts",
                                              "sugarsync-login",
                                              "open quorvane://anything",
                                              "cancel-sign-in"};
    std::string script;
    for (const auto& command : opening)
        script += command + "\n";
    script += "screen\ntap 1\ntap 3\ntap 5\ntap 7\nwait 0.3\nquit\n";
    const std::string output = run(script);

    for (const auto& command : opening)
        EXPECT_NE(output.find("> " + command + "\n! locked\n"), std::string::npos) << command << "\n"
                                                                                   << output;
    // Up to the last digit of the passcode (its check may print with it).
    const std::string locked = output.substr(0, output.find("> tap 7\n"));
    EXPECT_EQ(locked.find("Salary talk"), std::string::npos) << "nothing beneath the lock shows\n" << locked;
    EXPECT_EQ(locked.find("== Recordings =="), std::string::npos) << locked;
    EXPECT_NE(output.find("Salary talk", locked.size()), std::string::npos) << "the unlock shows it\n"
                                                                            << output;
    auto root = sharedAppDelegate()->window()->rootViewController();
    EXPECT_FALSE(root->presentedViewController()) << "nothing was presented beneath the lock";
    EXPECT_EQ(std::dynamic_pointer_cast<UINavigationController>(root)->viewControllers().size(), 1u);
}

TEST_F(DeviceApplicationTest, ACancelledSugarSyncSignInTakesItsBusyDisplayAlong) {
    TemporaryFolder serviceData;
    SugarSyncFakeService service(serviceData.path());
    service.start();
    service.server().holdAnswersUntilRequestCount(2);
    ScopedEnvironmentVariable address("QUORVANE_SUGARSYNC_API_BASE_URL", service.baseURL());
    reloadServiceConfiguration();
    Reachability::setProbe([] { return Reachability::Flags{true, false, false}; });
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    const std::string output =
        run("tap home.downloadButton\ntap cloud.sugarSync\nwait 0.5\ntype sugarsync.login.email "
            "jdoe@example.com\n"
            "type sugarsync.login.password \"correct horse battery\"\ntap sugarsync.login.login\n"
            "tap sugarsync.login.email\ncancel\nquit\n");
    Reachability::setProbe({});
    const auto part = [&output](const std::string& command) {
        const auto start = output.find("> " + command + "\n");
        if (start == std::string::npos) return std::string("(no ") + command + ")";
        const auto end = output.find("\n> ", start + command.size() + 3);
        return output.substr(start, end == std::string::npos ? std::string::npos : end - start);
    };
    EXPECT_NE(part("tap sugarsync.login.login").find("busy"), std::string::npos) << output;
    EXPECT_NE(part("tap sugarsync.login.email").find("! busy"), std::string::npos) << output;
    const std::string cancelled = part("cancel");
    EXPECT_EQ(cancelled.find("busy"), std::string::npos) << "the busy display went with the sign-in\n"
                                                         << output;
    EXPECT_NE(cancelled.find("== Recordings =="), std::string::npos) << output;
    EXPECT_FALSE(sharedAppDelegate()->hud() && sharedAppDelegate()->hud()->isShown());
}

TEST_F(DeviceApplicationTest, OnboardingShowsThePagesAndSkipLeavesTheHomeScreen) {
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    const std::string output = run("onboarding\npage next\ntap intro.skipButton\nquit\n");
    EXPECT_NE(output.find("> onboarding\n== Intro ==\nbutton [Skip] (intro.skipButton)\n"
                          "collection (intro.pages) page 1 of 4\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("label \"Pause & Resume\" (intro.title)"), std::string::npos) << output;
    EXPECT_NE(output.find("> tap intro.skipButton\n== Recordings ==\n"), std::string::npos) << output;
}

// What the application's open-URL entry was handed.
class RecordingDelegate : public UIApplicationDelegate {
  public:
    bool openURL(UIApplication&, const URL& url, const nlohmann::json&) override {
        opened.push_back(url.absoluteString());
        return url.scheme() == "quorvane";
    }
    std::shared_ptr<UIWindow> window() const override { return window_; }

    std::vector<std::string> opened;
    std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
};

class SheetWindow : public ASWebAuthenticationPresentationContextProviding {
  public:
    explicit SheetWindow(std::shared_ptr<UIWindow> window) : window_(std::move(window)) {}
    std::shared_ptr<UIWindow>
    presentationAnchorForWebAuthenticationSession(ASWebAuthenticationSession&) override {
        return window_;
    }

  private:
    std::shared_ptr<UIWindow> window_;
};

TEST_F(DeviceApplicationTest, OpenHandsAnAddressToAWaitingSignInSheetFirstThenToTheApplication) {
    auto delegate = std::make_shared<RecordingDelegate>();
    UIApplication::sharedApplication().launch(delegate);
    delegate->window_->makeKeyAndVisible();
    std::optional<URL> callback;
    auto sheet = std::make_shared<ASWebAuthenticationSession>(
        URL::URLWithString("https://account.example/authorize"), "myboxapp",
        [&callback](const std::optional<URL>& url, const std::optional<Error>&) { callback = url; });
    auto provider = std::make_shared<SheetWindow>(delegate->window_);
    sheet->presentationContextProvider = provider;
    ASSERT_TRUE(sheet->start());

    const std::string output = run("open myboxapp://callback?code=42\nopen quorvane://settings\nopen "
                                   "https://example.com/\nopen\nquit\n");
    ASSERT_TRUE(callback);
    EXPECT_EQ(callback->absoluteString(), "myboxapp://callback?code=42");
    EXPECT_EQ(delegate->opened, (std::vector<std::string>{"quorvane://settings", "https://example.com/"}));
    EXPECT_NE(
        output.find("> open https://example.com/\n! nothing in the application took https://example.com/\n"),
        std::string::npos)
        << output;
    EXPECT_NE(output.find("> open\nusage: open URL\n"), std::string::npos) << output;
}

TEST_F(DeviceApplicationTest, RateCountsALaunchOrAsksAtOnce) {
    AppRater::resetSharedInstance();
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    NSUserDefaults::standardUserDefaults().setInteger(123, "itunesAppID");
    const std::string output = run("rate\nrate now\nalert Later\nrate soon\nquit\n");
    EXPECT_NE(output.find("> rate now\n== Recordings ==\n"), std::string::npos) << output;
    EXPECT_NE(output.find("alert \"Rate Quorvane\"\n"), std::string::npos) << output;
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().boolForKey("remindMeLater")) << "Later was answered";
    EXPECT_NE(output.find("> rate soon\nusage: rate [now]\n"), std::string::npos) << output;
    AppRater::resetSharedInstance();
}

} // namespace

namespace {

TEST_F(DeviceApplicationTest, WebDavOpensTheFormUntilAnAccountIsStoredThenTheBrowser) {
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    const std::string output = run("webdav\ntap webdav.cancelButton\nwebdav upload\nwebdav account\n"
                                   "type webdav.password hidden\nquit\n");
    EXPECT_NE(output.find("> webdav\n== WebDav Login =="), std::string::npos) << output;
    EXPECT_NE(output.find("> tap webdav.cancelButton\n== Recordings =="), std::string::npos) << output;
    EXPECT_NE(output.find("> webdav upload\n! select recordings on the home screen (Edit) first"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("> webdav account\n== WebDav Login =="), std::string::npos) << output;
    // The screen shows a password as stars.
    EXPECT_EQ(output.find("\"hidden\""), std::string::npos) << output;
}

TEST_F(DeviceApplicationTest, WebDavWithAStoredAccountOpensTheBrowserOverTheHomeScreen) {
    // A server that never answers: the listing is still under way when the device quits, and its end
    // must reach no later device.
    LocalHTTPServer server;
    server.setHostileManner(HostileManner::interimWithoutEnd);
    server.start();
    NSUserDefaults::standardUserDefaults().setString(server.baseURL() + "/", "WDLogin");
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    const std::string output = run("webdav\ntap webdav.stopButton\nquit\n");
    EXPECT_NE(output.find("> webdav\n== WebDav Server =="), std::string::npos) << output;
    EXPECT_NE(output.find("> tap webdav.stopButton\n"), std::string::npos) << output;
}

TEST_F(DeviceApplicationTest, CloudsPresentsTheListForDownloadsOrForTheHomeSelection) {
    writeTextFile(documents() + "/a.mp3", "a");
    writeTextFile(documents() + "/b.mp3", "b");
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    const std::string output =
        run("clouds upload\nclouds later\nclouds\ntap Back\ntap home.editButton\nrow 0 1\n"
            "clouds upload\nquit\n");
    EXPECT_NE(output.find("> clouds upload\n! select recordings on the home screen (Edit) first"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("> clouds later\nusage: clouds [upload]"), std::string::npos) << output;
    EXPECT_NE(output.find("> clouds\n== Clouds =="), std::string::npos) << output;
    for (const auto* row :
         {"Dropbox", "SugarSync", "OneDrive", "Box.Net", "Google Drive", "FTP Server", "WebDav Server"})
        EXPECT_NE(output.find(row), std::string::npos) << row;
    auto root = UIApplication::sharedApplication().delegate()->window()->rootViewController();
    auto shown = std::dynamic_pointer_cast<UINavigationController>(root->presentedViewController());
    ASSERT_TRUE(shown);
    auto list = std::dynamic_pointer_cast<DriveListVC>(shown->topViewController());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->currentPath, documents());
    ASSERT_EQ(list->arrUpload.size(), 1u);
    EXPECT_TRUE(list->arrUpload[0] == "a.mp3" || list->arrUpload[0] == "b.mp3") << list->arrUpload[0];
    EXPECT_TRUE(list->isUpload());
}

} // namespace
