#include "FTPScreenTestSupport.h"

#include "cloud/ftp/FTPScreenNibs.h"
#include "cloud/ftp/FTPStoredSettings.h"
#include "cloud/ftp/NetworkManager.h"
#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/CloudFile.h"
#include "shared/CloudFolder.h"
#include "shared/SharedCellNibs.h"
#include "support/ManualClockWait.h"

#include <fstream>
#include <sstream>

void FTPScreenTest::SetUp() {
    DataFolderTest::SetUp();
    registerSharedCellNibs();
    registerFTPScreenNibs();
    server = std::make_unique<FTPTestServer>(FTPTestServer::AnonymousAccess::full);
    NetworkManager::sharedInstance().setNetworkOperationCount(0);
    root = std::make_shared<UIViewController>();
    driver.show(root);
}

void FTPScreenTest::TearDown() {
    driver.settle();
    navigation.reset();
    root.reset();
    server.reset();
    DataFolderTest::TearDown();
}

void FTPScreenTest::storeLogin(const FTPTestUser& user) {
    auto& defaults = NSUserDefaults::standardUserDefaults();
    defaults.setString(server->location(), FTPSettingKey::host);
    defaults.setString(user.name, FTPSettingKey::userName);
    defaults.setString("tester", FTPSettingKey::hostName);
    ASSERT_TRUE(Keychain::shared().setString(user.password, FTPSettingKey::password));
}

std::shared_ptr<UINavigationController>
FTPScreenTest::present(const std::shared_ptr<UIViewController>& screen) {
    navigation = UINavigationController::initWithRootViewController(screen);
    root->presentViewController(navigation, false);
    driver.settle();
    return navigation;
}

std::shared_ptr<ListController> FTPScreenTest::showBrowser(std::vector<std::string> uploads) {
    auto browser = std::make_shared<ListController>();
    browser->strUrl = storedFTPHost();
    browser->arrUploadFiles = std::move(uploads);
    present(browser);
    EXPECT_TRUE(untilQuiet());
    return browser;
}

std::shared_ptr<ListController> FTPScreenTest::topBrowser() {
    if (!navigation || root->presentedViewController() != navigation) return nullptr;
    return std::dynamic_pointer_cast<ListController>(navigation->topViewController());
}

testing::AssertionResult FTPScreenTest::until(const std::function<bool()>& predicate) {
    return runUntilWithManualClock(
        time, predicate, [] { return NetworkManager::sharedInstance().networkOperationCount() == 0; });
}

testing::AssertionResult FTPScreenTest::untilQuiet() {
    // The screens chain their steps with delays of at most 1 s.
    double quietSince = time.now();
    return until([&] {
        if (NetworkManager::sharedInstance().networkOperationCount() > 0 || RunLoop::main().hasWorkDueNow())
            quietSince = time.now();
        return time.now() - quietSince > 1.1;
    });
}

std::vector<std::string> FTPScreenTest::rows(ListController& browser) {
    std::vector<std::string> texts;
    auto& table = *browser.tableView;
    for (int section = 0; section < 2; ++section) {
        for (int row = 0; row < browser.numberOfRowsInSection(table, section); ++row) {
            auto cell = browser.cellForRowAtIndexPath(table, IndexPath{row, section});
            if (auto folder = std::dynamic_pointer_cast<CloudFolder>(cell)) {
                texts.push_back("0: " + folder->title->text);
            } else if (auto file = std::dynamic_pointer_cast<CloudFile>(cell)) {
                texts.push_back("1: " + file->title->text + " | " + file->subtitle->text);
            }
        }
    }
    return texts;
}

std::string FTPScreenTest::alertTitle() {
    auto alert = driver.alert();
    return alert && alert->alertTitle ? *alert->alertTitle : "";
}

std::vector<std::string> FTPScreenTest::requestTable() {
    std::vector<std::string> table;
    for (const auto& request : server->requests()) {
        if (request.command != "USER" && request.command != "LIST" && request.command != "RETR" &&
            request.command != "STOR" && request.command != "MKD" && request.command != "DELE" &&
            request.command != "RMD")
            continue;
        table.push_back(request.user + " " + request.command + " " + request.path + " " + request.reply);
    }
    return table;
}

std::string FTPScreenTest::preferencesText() const {
    std::ifstream file(ApplicationHome::preferencesPath());
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
