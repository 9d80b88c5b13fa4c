#include "cloud/dropbox/DropBoxFilesVC.h"
#include "library/CloudSheetVC.h"
#include "library/HomeScreenTestSupport.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/dropbox/DBClientsManager.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "support/DropboxTestSupport.h"
#include "support/RefusedKeychain.h"

#include <gtest/gtest.h>
#include <httplib.h>

namespace {

class HomeDropboxTest : public HomeScreenTest {
  protected:
    void SetUp() override {
        HomeScreenTest::SetUp();
        dropbox = std::make_unique<DropboxFakeService>();
        ApplicationOpener::setPrinter([this](const std::string& line) { opened.push_back(line); });
        show();
    }
    void TearDown() override {
        ApplicationOpener::setPrinter({});
        HomeScreenTest::TearDown();
        dropbox.reset();
    }
    void tapDropboxForDownload() {
        ASSERT_TRUE(driver.tap("home.downloadButton"));
        ASSERT_TRUE(driver.tap("cloud.dropbox"));
    }
    // What the browser does with the printed address: the redirect it is sent to.
    std::string followPrintedAddress() {
        EXPECT_FALSE(opened.empty());
        if (opened.empty()) return "";
        const std::string address = opened.back().substr(std::string("open ").size());
        const auto pathStart = address.find('/', address.find("://") + 3);
        httplib::Client browser(address.substr(0, pathStart));
        const auto answer = browser.Get(address.substr(pathStart));
        return answer && answer->status == 302 ? answer->get_header_value("Location") : "";
    }
    std::shared_ptr<DropBoxFilesVC> pushedBrowser() const {
        return std::dynamic_pointer_cast<DropBoxFilesVC>(navigation->topViewController());
    }

    std::unique_ptr<DropboxFakeService> dropbox;
    std::vector<std::string> opened;
};

TEST_F(HomeDropboxTest, WithoutASignInTheTapAuthorizesAndAfterTheRedirectOpensTheBrowser) {
    tapDropboxForDownload();
    EXPECT_FALSE(pushedBrowser()) << "nothing opens before the sign-in";
    ASSERT_EQ(opened.size(), 1u);
    const std::string callback = followPrintedAddress();
    ASSERT_FALSE(callback.empty());
    EXPECT_TRUE(DBClientsManager::handleRedirectURL(URL::URLWithString(callback), {}));
    ASSERT_TRUE(RunLoop::main().runUntil([] { return DBClientsManager::authorizedClient() != nullptr; }, 10));
    tapDropboxForDownload();
    EXPECT_TRUE(pushedBrowser());
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(HomeDropboxTest, ASignInTheKeychainCannotKeepIsToldInAnAlert) {
    refuseKeychainSaves();
    tapDropboxForDownload();
    const std::string callback = followPrintedAddress();
    ASSERT_FALSE(callback.empty());
    EXPECT_TRUE(delegate->openURL(UIApplication::sharedApplication(), URL::URLWithString(callback), {}));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return driver.alert() != nullptr; }, 10));
    EXPECT_EQ(driver.alert()->alertTitle, "Sign-in Not Saved");
    EXPECT_EQ(driver.alert()->message,
              "Your Dropbox sign-in could not be saved in the keychain, so you will be "
              "asked to sign in again.");
    EXPECT_FALSE(DBClientsManager::authorizedClient()) << "the kit keeps no sign-in it could not store";
}

TEST_F(HomeDropboxTest, ARedirectWithAnotherStateStoresNothing) {
    tapDropboxForDownload();
    std::string callback = followPrintedAddress();
    const auto state = callback.find("state=");
    ASSERT_NE(state, std::string::npos);
    callback = callback.substr(0, state) + "state=forged";
    bool heard = false;
    EXPECT_TRUE(DBClientsManager::handleRedirectURL(URL::URLWithString(callback),
                                                    [&heard](const DBOAuthResult&) { heard = true; }));
    ASSERT_TRUE(RunLoop::main().runUntil([&heard] { return heard; }, 10));
    EXPECT_FALSE(DBClientsManager::authorizedClient());
    EXPECT_TRUE(dropbox->fake().tokensGiven().empty());
    tapDropboxForDownload();
    EXPECT_FALSE(pushedBrowser());
}

} // namespace
