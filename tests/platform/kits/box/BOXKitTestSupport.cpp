#include "BOXKitTestSupport.h"

#include "platform/foundation/RunLoop.h"

#include <map>

void BOXKitTest::SetUp() {
    DataFolderTest::SetUp();
    fake.start();
    BOXContentClient::setConfiguration(fakeConfiguration());
    BOXContentClient::forgetLoadedClients();
}

void BOXKitTest::TearDown() {
    BOXContentClient::forgetLoadedClients();
    DataFolderTest::TearDown();
}

BOXKitConfiguration BOXKitTest::fakeConfiguration() const {
    std::map<std::string, std::string> settings;
    for (const auto& [key, value] : fake.settings())
        settings[key] = value;
    return BOXKitConfiguration{settings["BOX_CLIENT_ID"],    settings["BOX_CLIENT_SECRET"],
                               settings["BOX_REDIRECT_URI"], settings["BOX_AUTHORIZATION_BASE_URL"],
                               settings["BOX_API_BASE_URL"], settings["BOX_UPLOAD_BASE_URL"]};
}

std::shared_ptr<BOXContentClient> BOXKitTest::signedInClient() {
    const auto pair = fake.store().issueTokens();
    const FakeBoxService::User user;
    EXPECT_TRUE(
        BOXAccountStore::save(BOXStoredAccount{BOXUser{user.id, user.name, user.login}, BOXSignInKind::oauth2,
                                               pair.accessToken, pair.refreshToken}));
    return BOXContentClient::clientForUser(BOXUser{user.id, user.name, user.login});
}

testing::AssertionResult BOXKitTest::until(const std::function<bool()>& predicate) {
    if (RunLoop::main().runUntil(predicate, 20.0)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not within 20 s";
}
