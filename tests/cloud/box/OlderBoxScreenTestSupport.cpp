#include "OlderBoxScreenTestSupport.h"

#include "app/AppDelegate.h"
#include "app/ApplicationResources.h"
#include "passcode/PasscodeCoordinator.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "shared/AppServices.h"
#include "shared/ServiceConfiguration.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

void OlderBoxScreenTest::SetUp() {
    DataFolderTest::SetUp();
    registerApplicationResources();
    PasscodeCoordinator::resetSharedCoordinator();
    resetAppServices();
    fake.start();
    for (const auto& [key, value] : fake.settings())
        settings_.push_back(std::make_unique<ScopedEnvironmentVariable>("QUORVANE_" + key, value));
    reloadServiceConfiguration();
    BOXContentClient::forgetLoadedClients();
    const auto settings = fake.settings();
    std::map<std::string, std::string> values(settings.begin(), settings.end());
    BOXContentClient::setConfiguration(BOXKitConfiguration{
        values["BOX_CLIENT_ID"], values["BOX_CLIENT_SECRET"], values["BOX_REDIRECT_URI"],
        values["BOX_AUTHORIZATION_BASE_URL"], values["BOX_API_BASE_URL"], values["BOX_UPLOAD_BASE_URL"]});
    appDelegate = std::make_shared<AppDelegate>();
    UIApplication::sharedApplication().launch(appDelegate);
    driver.settle();
}

void OlderBoxScreenTest::TearDown() {
    driver.settle();
    (void)DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(5));
    driver.settle();
    BOXContentClient::forgetLoadedClients();
    UIApplication::sharedApplication().reset();
    PasscodeCoordinator::resetSharedCoordinator();
    resetAppServices();
    settings_.clear();
    reloadServiceConfiguration();
}

std::shared_ptr<BOXContentClient> OlderBoxScreenTest::signedInClient() {
    const auto pair = fake.store().issueTokens();
    const FakeBoxService::User user;
    const BOXUser boxUser{user.id, user.name, user.login};
    EXPECT_TRUE(BOXAccountStore::save(
        BOXStoredAccount{boxUser, BOXSignInKind::oauth2, pair.accessToken, pair.refreshToken}));
    return BOXContentClient::clientForUser(boxUser);
}

testing::AssertionResult OlderBoxScreenTest::until(const std::function<bool()>& predicate) {
    if (RunLoop::main().runUntil(predicate, 20.0)) {
        driver.settle();
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "not within 20 s";
}

std::shared_ptr<UIAlertView> OlderBoxScreenTest::alertView() {
    const auto& shown = UIApplication::sharedApplication().visibleAlertViews();
    return shown.empty() ? nullptr : shown.back();
}

std::string OlderBoxScreenTest::fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> OlderBoxScreenTest::filesBelow(const std::string& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (entry->is_regular_file())
            found.push_back(std::filesystem::relative(entry->path(), folder).string());
    }
    std::sort(found.begin(), found.end());
    return found;
}
