#include "app/AppDelegateTestSupport.h"

#include "app/SharedAppDelegate.h"
#include "cloud/sugarsync/SSHttpFetcher.h"
#include "cloud/sugarsync/SugarSyncClient.h"
#include "library/HomeVC.h"
#include "passcode/PasscodeCoordinator.h"
#include "passcode/PasscodeViewController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/ICloud.h"
#include "platform/kits/dropbox/DBClientsManager.h"
#include "platform/system/AppEvents.h"
#include "platform/system/AppEventsSettings.h"
#include "platform/system/AppLinkUtility.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/DocumentsLayout.h"
#include "shared/ServiceConfiguration.h"
#include "shared/SettingsKeys.h"
#include "shared/UIColorExtensions.h"
#include "support/ConsoleCapture.h"
#include "support/SettingsFileWrites.h"
#include "support/TemporaryFolder.h"
#include "support/http/LocalHTTPServer.h"

#include <ctime>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

bool isFolder(const std::string& path) {
    return std::filesystem::is_directory(std::filesystem::symlink_status(path));
}

int eventCount(const std::string& name) {
    if (!std::filesystem::exists(AppEvents::eventLogPath())) return 0;
    const std::string log = readTextFile(AppEvents::eventLogPath());
    int count = 0;
    for (auto at = log.find(" " + name + "\n"); at != std::string::npos;
         at = log.find(" " + name + "\n", at + 1))
        ++count;
    return count;
}

TEST_F(AppDelegateTest, StartUpBuildsTheApplicationInItsOrder) {
    std::filesystem::remove(iCloudFolderPath());
    std::filesystem::remove(deletedFolderPath());
    launch();

    EXPECT_TRUE(isFolder(iCloudFolderPath()));
    EXPECT_TRUE(isFolder(deletedFolderPath()));
    auto& defaults = NSUserDefaults::standardUserDefaults();
    EXPECT_TRUE(defaults.boolForKey(SettingsKey::firstLaunch));
    EXPECT_EQ(defaults.integerForKey(SettingsKey::audioBitRate), 160);
    EXPECT_TRUE(defaults.boolForKey(SettingsKey::recordCountKey));
    EXPECT_TRUE(defaults.objectForKey(SettingsKey::iCloudSync));
    auto& application = UIApplication::sharedApplication();
    EXPECT_TRUE(application.idleTimerDisabled);
    EXPECT_EQ(application.announcements(), std::vector<std::string>{"Push notifications disabled"});

    auto window = delegate->window();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->backgroundColor, initWithHex("dadada"));
    EXPECT_TRUE(window->isKeyWindow());
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(window->rootViewController());
    ASSERT_TRUE(navigation);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeVC>(navigation->topViewController()));

    EXPECT_TRUE(delegate->arrDeletedItem.empty());
    ASSERT_TRUE(delegate->sugarSyncClient);
    EXPECT_EQ(delegate->sugarSyncClient, SugarSyncClient::sharedInstance());
    EXPECT_EQ(delegate->sugarSyncClient->applicationId(),
              serviceSetting(ServiceSetting::sugarSyncApplicationID));
    EXPECT_EQ(delegate->sugarSyncClient->accessKey(), serviceSetting(ServiceSetting::sugarSyncAccessKeyID));
    EXPECT_EQ(delegate->sugarSyncClient->privateAccessKey(),
              serviceSetting(ServiceSetting::sugarSyncPrivateAccessKey));
    EXPECT_EQ(delegate->sugarSyncClient->applicationUserAgent(), "Jakarta Commons-HttpClient/3.1");
    EXPECT_EQ(DBClientsManager::redirectScheme(), "db-" + serviceSetting(ServiceSetting::dropboxAppKey));
    EXPECT_TRUE(AppEventsSettings::sharedSettings().isAutoLogAppEventsEnabled());
    EXPECT_TRUE(AppEventsSettings::sharedSettings().isAdvertiserIDCollectionEnabled());

    auto coordinator = PasscodeCoordinator::sharedCoordinator();
    ASSERT_TRUE(coordinator->passcodeWindow());
    EXPECT_FALSE(coordinator->passcodeWindow()->isVisible()) << "protection is off";
    EXPECT_EQ(coordinator->logo->name(), "recorder_normal");
    EXPECT_EQ(coordinator->backgroundColor(), UIColor::colorWithRed(0.961, 0.957, 0.969));
    EXPECT_EQ(screenText().find("== Recordings =="), 0u) << screenText();
}

TEST_F(AppDelegateTest, TheAnnouncementFollowsTheAccessibilitySetting) {
    NSUserDefaults::standardUserDefaults().setBool(true, SettingsKey::isAccessibility);
    launch();
    EXPECT_EQ(UIApplication::sharedApplication().announcements(),
              std::vector<std::string>{"Push notifications enabled"});
}

TEST_F(AppDelegateTest, AFirstLaunchWritesTheSettingsFileOnce) {
    SettingsFileWrites writes;
    launch();
    settle();
    EXPECT_EQ(writes.take(), 1);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey(SettingsKey::audioBitRate), 160);
}

TEST_F(AppDelegateTest, LaterLaunchesKeepTheStoredSettingsAndWhatIsInTheDocumentsFolder) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setBool(true, SettingsKey::firstLaunch);
    defaults.setBool(true, SettingsKey::recordCountKey);
    defaults.setInteger(64, SettingsKey::audioBitRate);
    defaults.setInteger(7, SettingsKey::recordingCount);
    defaults.setBool(true, SettingsKey::iCloudSync);
    std::filesystem::remove(deletedFolderPath());
    writeTextFile(deletedFolderPath(), "a plain file");
    writeTextFile(iCloudFolderPath() + "/kept.mp3", "mirror");

    launch();
    EXPECT_EQ(defaults.integerForKey(SettingsKey::audioBitRate), 64);
    EXPECT_EQ(defaults.integerForKey(SettingsKey::recordingCount), 7);
    EXPECT_TRUE(defaults.boolForKey(SettingsKey::iCloudSync));
    EXPECT_EQ(readTextFile(deletedFolderPath()), "a plain file") << "no folder made, nothing reported";
    EXPECT_EQ(readTextFile(iCloudFolderPath() + "/kept.mp3"), "mirror");
}

TEST_F(AppDelegateTest, BecomingActiveLogsTheAppEventAndTheLifeCycleIsPosted) {
    std::filesystem::remove(AppEvents::eventLogPath());
    std::vector<std::string> posted;
    auto& center = NSNotificationCenter::defaultCenter();
    auto background =
        center.addObserverForName("background", nullptr, nullptr,
                                  [&posted](const NSNotification& note) { posted.push_back(note.name); });
    auto foreground =
        center.addObserverForName("foreground", nullptr, nullptr,
                                  [&posted](const NSNotification& note) { posted.push_back(note.name); });
    launch();
    EXPECT_EQ(eventCount("app_activated"), 1);
    UIApplication::sharedApplication().enterBackground();
    UIApplication::sharedApplication().enterForeground();
    EXPECT_EQ(posted, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(eventCount("app_activated"), 2);
    center.removeObserver(background);
    center.removeObserver(foreground);
}

TEST_F(AppDelegateTest, OpenedURLsGoToTheirOwner) {
    launch();
    const auto documentsBefore = std::distance(std::filesystem::directory_iterator(documentsPath()),
                                               std::filesystem::directory_iterator());
    TemporaryFolder elsewhere;
    writeTextFile(elsewhere.file("take.mp3"), "sound");
    struct Case {
        URL url;
        bool accepted;
    };
    const std::string dropbox = "db-" + serviceSetting(ServiceSetting::dropboxAppKey);
    const Case cases[] = {
        {URL::fileURLWithPath(elsewhere.file("take.mp3")), true},                 // accepted, not imported
        {URL::URLWithString(dropbox + "://1/connect?error=access_denied"), true}, // a cancelled sign-in
        {URL::URLWithString(dropbox + "://1/connect?error=server_error"), true},  // a failed one
        {URL::URLWithString("https://www.quorvane.com/welcome"), false}, // the app-events kit's answer
        {URL::URLWithString("quorvane://settings"), false},
    };
    for (const auto& item : cases)
        EXPECT_EQ(UIApplication::sharedApplication().deliverOpenURL(item.url), item.accepted)
            << item.url.absoluteString();
    settle();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(documentsPath()),
                            std::filesystem::directory_iterator()),
              documentsBefore);
}

// A link that is not opened is not dropped without a word: a console line names its scheme (never the
// rest of the link).
TEST_F(AppDelegateTest, ADeferredAppLinkIsOpenedOnlyWithASchemeOfOurOwnOrHttps) {
    struct Case {
        const char* link;
        bool opened;
        const char* said; // on the console, when it was not opened
    };
    for (const auto& item :
         {Case{"https://www.quorvane.com/welcome", true, ""},
          Case{"quorvane://recordings/secret", false, "A link with the scheme \"quorvane\" was not opened"},
          Case{"javascript:alert(1)", false, "the scheme \"javascript\" is not opened"},
          Case{"file:///etc/passwd", false, "the scheme \"file\" is not opened"}}) {
        UIApplication::sharedApplication().reset();
        writeTextFile(AppLinkUtility::deferredAppLinkPath(), item.link);
        delegate = std::make_shared<AppDelegate>();
        ConsoleCapture console;
        launch();
        EXPECT_FALSE(std::filesystem::exists(AppLinkUtility::deferredAppLinkPath())) << "taken once";
        if (!item.opened) {
            EXPECT_TRUE(console.contains(item.said)) << item.link;
        }
        for (const auto& line : console.lines())
            EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        const auto& opened = UIApplication::sharedApplication().openedURLs();
        EXPECT_EQ(opened.size(), item.opened ? 1u : 0u) << item.link;
        if (item.opened && !opened.empty()) {
            EXPECT_EQ(opened.front().absoluteString(), item.link);
        }
    }
}

TEST_F(AppDelegateTest, WithProtectionOnTheLaunchEndsOnTheStyledLock) {
    ASSERT_TRUE(PasscodeCoordinator::sharedCoordinator()->setPasscode("2468"));
    NSUserDefaults::standardUserDefaults().setString("YES", SettingsKey::passcodeProtectionEnabled);
    launch();
    auto coordinator = PasscodeCoordinator::sharedCoordinator();
    ASSERT_TRUE(coordinator->passcodePresented());
    auto lock = std::dynamic_pointer_cast<PasscodeViewController>(
        coordinator->passcodeWindow()->rootViewController());
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->passcodeType, PasscodeType::lock);
    EXPECT_EQ(lock->passcodeButtons[3]->circle->strokeColor, initWithHex("c8252c"));
    EXPECT_EQ(lock->passcodeButtons[3]->fontp, UIFont::fontWithName("Avenir-Book", 35));
    EXPECT_EQ(lock->lblInstruction->font, UIFont::fontWithName("Avenir-Book", 20));
    EXPECT_EQ(lock->view()->backgroundColor, UIColor::colorWithRed(0.961, 0.957, 0.969));
    ASSERT_TRUE(lock->logoImageView);
    const std::string screen = screenText();
    EXPECT_NE(screen.find("-- window level 2001 (passcode.window) --\n== Passcode ==\n"
                          "image recorder_normal (passcode.logo)\n"),
              std::string::npos)
        << screen;
}

TEST_F(AppDelegateTest, ShowingAgainLeavesOneDisplayForTheNextHideToRemove) {
    launch();
    const auto displays = [this] {
        int count = 0;
        for (const auto& view : delegate->window()->subviews())
            if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(view); hud && hud->isShown()) ++count;
        return count;
    };
    delegate->hidehud();
    delegate->setProgressOfFileOperation(0.3f);
    settle();
    EXPECT_EQ(displays(), 0) << "nothing to hide or fill yet";

    delegate->showHud();
    delegate->showHud();
    settle();
    EXPECT_EQ(displays(), 1);
    EXPECT_NE(screenText().find("overlay: view (progressHUD)\n  busy\n"), std::string::npos) << screenText();
    delegate->hidehud();
    settle();
    EXPECT_EQ(displays(), 0);

    delegate->showHud();
    delegate->setUpProgressViewWithTitle("Upload Progress", "Interview.mp3");
    delegate->showDownloadProgressinView();
    delegate->setProgressOfFileOperation(0.5f);
    settle();
    EXPECT_EQ(displays(), 1);
    EXPECT_EQ(delegate->hud()->mode(), ProgressHUDMode::determinate);
    EXPECT_NE(screenText().find("overlay: view (progressHUD)\n  progress 50%\n  label \"Upload Progress\"\n"
                                "  label \"Interview.mp3\"\n"),
              std::string::npos)
        << screenText();
    delegate->removeProgressview();
    settle();
    EXPECT_EQ(displays(), 0);
    EXPECT_EQ(screenText().find("overlay"), std::string::npos);
}

// Every SugarSync exchange reports its progress to the one display, as a download's bytes come.
TEST_F(AppDelegateTest, SugarSyncTransfersFillTheProgressDisplay) {
    LocalHTTPServer server;
    server.route("GET", "/file", [](const RecordedRequest&, httplib::Response& response) {
        response.set_content(std::string(100000, 'f'), "application/octet-stream");
    });
    server.start();
    launch();
    delegate->setUpProgressViewWithTitle("Download Progress", "take.mp3");
    delegate->showDownloadProgressinView();
    auto fetcher = SSHttpFetcher::initWithURL(URL::URLWithString(server.baseURL() + "/file"));
    bool ended = false;
    fetcher->get([&ended] { ended = true; });
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return ended; }, 20.0));
    settle();
    ASSERT_TRUE(delegate->hud());
    EXPECT_EQ(delegate->hud()->label()->text, "Download Progress");
    EXPECT_FLOAT_EQ(delegate->hud()->progress(), 1.0f);
}

TEST_F(AppDelegateTest, TheDateTextAndTheICloudSave) {
    std::tm noon{};
    noon.tm_year = 2025 - 1900;
    noon.tm_mon = 4;
    noon.tm_mday = 1;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const Date date = std::chrono::system_clock::from_time_t(std::mktime(&noon));
    EXPECT_EQ(delegate->getTheFormatDate(date), "Modified: May 1, 2025");

    delegate->savetoIcloudFile("Interview.mp3", dataFromString("bytes"));
    const std::string saved = TestDataFolderEnvironment::home() + "/iCloud/Interview.mp3";
    EXPECT_TRUE(RunLoop::main().runUntil([&saved] { return std::filesystem::exists(saved); }, 10));
    EXPECT_EQ(readTextFile(saved), "bytes");
}

TEST_F(AppDelegateTest, TheSharedDelegateIsTheApplicationsAndIsKept) {
    launch();
    EXPECT_EQ(sharedAppDelegate(), delegate);
    UIApplication::sharedApplication().launch(std::make_shared<AppDelegate>());
    EXPECT_EQ(sharedAppDelegate(), delegate) << "computed once";
}

} // namespace
