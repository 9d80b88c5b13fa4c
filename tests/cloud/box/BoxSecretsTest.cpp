#include "BoxTestSupport.h"

#include "cloud/box/BoxAuthManager.h"
#include "cloud/box/BoxManager.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/net/URLSession.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <set>

namespace {

class BoxSecretsTest : public BoxServiceTest {
  protected:
    void noteStoredTokens() {
        for (const auto& token : {BoxAuthManager::storedAccessToken(), BoxAuthManager::storedRefreshToken()})
            if (token) secrets.insert(*token);
    }

    std::set<std::string> secrets;
};

} // namespace

TEST_F(BoxSecretsTest, NoTokenCodeOrSecretReachesTheSettingsTheConsoleOrAnAddress) {
    secrets.insert(fake.client().secret);

    // Sign in through the sheet.
    auto signedIn = std::make_shared<Awaited<std::optional<std::string>>>();
    BoxAuthManager::shared()->login([signedIn](const auto& token) { signedIn->set(token); });
    const std::string callback = browseSignInAddress(printedSignInAddress(console).value_or(""));
    for (const auto& item : queryItemsFromQuery(URL::URLWithString(callback).query()))
        if (item.name == "code") secrets.insert(item.value.value_or(""));
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(callback)));
    ASSERT_TRUE(signedIn->wait());
    ASSERT_TRUE(signedIn->value());
    noteStoredTokens();

    // A listing whose token has expired renews it.
    fake.store().expireAccessTokens();
    auto manager = std::make_shared<BoxManager>();
    auto listed = std::make_shared<Awaited<bool>>();
    manager->listFolderItems(*signedIn->value(), "0", BoxListingRetry::refreshTokenOnce,
                             [listed](const auto& entries) { listed->set(entries.has_value()); });
    ASSERT_TRUE(listed->wait());
    EXPECT_TRUE(listed->value());
    noteStoredTokens();
    const std::string token = BoxAuthManager::storedAccessToken().value_or("");

    // An upload, a download through the redirect, and the revoke at logout.
    TemporaryFolder local;
    writeTextFile(local.file("memo.mp3"), "memo");
    auto uploaded = std::make_shared<Awaited<bool>>();
    manager->uploadFile(
        URL::fileURLWithPath(local.file("memo.mp3")), "0", token, [](double) {},
        [uploaded](bool success) { uploaded->set(success); });
    ASSERT_TRUE(uploaded->wait());
    auto downloaded = std::make_shared<Awaited<std::optional<URL>>>();
    manager->completionHandler = [downloaded](const auto& file) { downloaded->set(file); };
    URLRequest request(URL::URLWithString(fake.apiServer().baseURL() + "/2.0/files/" +
                                          fake.store().children("0").at(0).id + "/content"));
    request.addValue("Bearer " + token, "Authorization");
    auto task = URLSession::sessionWithConfiguration({}, manager, &NSOperationQueue::mainQueue())
                    ->downloadTaskWithRequest(request);
    task->setTaskDescription("memo copy.mp3");
    task->resume();
    ASSERT_TRUE(downloaded->wait());
    EXPECT_TRUE(downloaded->value());
    auto revoked = std::make_shared<Awaited<bool>>();
    manager->revokeToken(token, BoxAuthManager::shared()->clientID, BoxAuthManager::shared()->clientSecret,
                         [revoked](bool success) { revoked->set(success); });
    ASSERT_TRUE(revoked->wait());
    EXPECT_TRUE(revoked->value());
    BoxAuthManager::shared()->clearTokens();

    ASSERT_GE(secrets.size(), 6u); // the secret, the code, two pairs of tokens
    std::vector<std::string> addresses;
    for (LocalHTTPServer* server :
         {&fake.accountServer(), &fake.apiServer(), &fake.uploadServer(), &fake.downloadServer()})
        for (const auto& received : server->requests())
            addresses.push_back(received.target);
    for (const auto& secret : secrets) {
        SCOPED_TRACE(secret);
        EXPECT_EQ(preferencesText().find(secret), std::string::npos);
        EXPECT_EQ(consoleText().find(secret), std::string::npos);
        for (const auto& address : addresses)
            EXPECT_EQ(address.find(secret), std::string::npos) << address;
    }
    for (const auto& received : fake.downloadServer().requests())
        EXPECT_FALSE(received.hasHeader("Authorization"));
}
