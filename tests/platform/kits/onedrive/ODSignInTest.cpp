#include "ODClientTestSupport.h"

#include "support/ConsoleCapture.h"
#include "support/ScreenDriver.h"
#include "support/http/LocalHTTPServer.h"

#include "platform/foundation/ApplicationHome.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/kits/onedrive/ODSignIn.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "support/QueryItemsByName.h"
#include "support/TemporaryFolder.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

class ODSignInTest : public ODClientTest {
  protected:
    // Starts the sign-in and returns the address the sheet printed ("" when it printed none).
    std::string startSignIn() {
        const auto linesBefore = static_cast<std::ptrdiff_t>(console.lines().size());
        ODClient::authenticatedClientWithCompletion(
            [this](std::shared_ptr<ODClient> signedIn, std::optional<ODError> error) {
                client = std::move(signedIn);
                failure = std::move(error);
                ended = true;
            });
        const auto lines = console.lines();
        return signInAddressIn(std::vector<std::string>(lines.begin() + linesBefore, lines.end()))
            .value_or("");
    }

    ScreenDriver driver; // a key window for the sheet
    ConsoleCapture console;
    std::shared_ptr<ODClient> client;
    std::optional<ODError> failure;
    std::atomic<bool> ended = false;
};

TEST_F(ODSignInTest, TheSheetAsksWithPKCEAndStateAndTheCodeIsExchangedWithTheVerifier) {
    driver.show(std::make_shared<UIViewController>());
    const std::string address = startSignIn();
    ASSERT_TRUE(address.starts_with(fake().loginBaseURL() + "/authorize?")) << address;
    auto asked = queryItemsByName(address.substr(address.find('?') + 1));
    EXPECT_EQ(asked["client_id"], fake().application().id);
    EXPECT_EQ(asked["response_type"], "code");
    EXPECT_EQ(asked["redirect_uri"], fake().application().redirectURI);
    EXPECT_EQ(asked["response_mode"], "query");
    EXPECT_EQ(asked["scope"], "Files.ReadWrite offline_access");
    EXPECT_EQ(asked["state"].size(), 43u);
    EXPECT_EQ(asked["code_challenge_method"], "S256");

    const auto callback = followSignInPage(address);
    ASSERT_TRUE(callback);
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*callback)));
    ASSERT_TRUE(waitFor(ended));
    ASSERT_TRUE(client) << (failure ? failure->localizedDescription : "");

    const auto grant = fake().signInServer().requests().back();
    EXPECT_EQ(grant.method, "POST");
    EXPECT_EQ(grant.path, "/common/oauth2/v2.0/token");
    EXPECT_EQ(grant.header("Content-Type"), "application/x-www-form-urlencoded");
    auto sent = queryItemsByName(grant.body);
    EXPECT_EQ(sent["grant_type"], "authorization_code");
    EXPECT_EQ(sent["client_id"], fake().application().id);
    EXPECT_EQ(sent["redirect_uri"], fake().application().redirectURI);
    EXPECT_EQ(sent["scope"], "Files.ReadWrite offline_access");
    EXPECT_EQ(OAuthHelper::codeChallengeForVerifier(sent["code_verifier"]), asked["code_challenge"]);

    // The refresh token is the stored sign-in; neither token is anywhere else.
    const auto tokens = fake().tokensGiven();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)), tokens[1]);
    ASSERT_TRUE(ODClient::loadCurrentClient());
    std::atomic<bool> listed = false;
    client->getChildren(
        client->childrenRequest("root", ODThumbnailExpansion::none),
        [&](std::vector<ODItem>, std::optional<ODChildrenRequest>, std::optional<ODError> error) {
            EXPECT_FALSE(error);
            listed = true;
        });
    ASSERT_TRUE(waitFor(listed));
    EXPECT_EQ(fake().graphServer().requests().back().header("Authorization"), "Bearer " + tokens[0]);
    const std::string preferences = readTextFile(ApplicationHome::path() + "/Preferences.json");
    for (const auto& token : tokens) {
        EXPECT_EQ(preferences.find(token), std::string::npos);
        for (const auto& line : console.lines())
            EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
}

TEST_F(ODSignInTest, EveryWayASignInEndsWithoutAClientHasItsKind) {
    enum class Ending { cancelSheet, denyAccess, otherState, otherAddress, serviceError, missingSettings };
    struct Case {
        Ending ending;
        ODErrorKind kind;
    };
    for (const auto& testCase : {Case{Ending::cancelSheet, ODErrorKind::signInCanceled},
                                 Case{Ending::denyAccess, ODErrorKind::signInCanceled},
                                 Case{Ending::otherState, ODErrorKind::authentication},
                                 Case{Ending::otherAddress, ODErrorKind::authentication},
                                 Case{Ending::serviceError, ODErrorKind::authentication},
                                 Case{Ending::missingSettings, ODErrorKind::authentication}}) {
        SCOPED_TRACE(static_cast<int>(testCase.ending));
        ended = false;
        client.reset();
        failure.reset();
        driver.show(std::make_shared<UIViewController>());
        auto configuration = service->configuration();
        if (testCase.ending == Ending::missingSettings) configuration.applicationID = "";
        ODClient::setConfiguration(configuration);
        fake().setAuthorizationAnswer(testCase.ending == Ending::denyAccess
                                          ? FakeMicrosoftGraph::AuthorizationAnswer::denial
                                          : FakeMicrosoftGraph::AuthorizationAnswer::consent);
        const std::size_t grantsBefore = fake().signInServer().requestCount();
        const std::string address = startSignIn();
        if (testCase.ending == Ending::missingSettings) {
            EXPECT_EQ(address, "");
        } else if (testCase.ending == Ending::cancelSheet) {
            EXPECT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
        } else {
            std::string callback = followSignInPage(address).value_or("");
            const std::string redirect = fake().application().redirectURI;
            if (testCase.ending == Ending::otherState) {
                callback = redirect + "?code=forged&state=another";
            } else if (testCase.ending == Ending::otherAddress) {
                callback = "quorvane://elsewhere" + callback.substr(redirect.size());
            } else if (testCase.ending == Ending::serviceError) {
                const auto state = callback.substr(callback.find("&state="));
                callback = redirect + "?error=server_error&error_description=Busy" + state;
            }
            EXPECT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(callback)));
        }
        ASSERT_TRUE(waitFor(ended));
        EXPECT_FALSE(client);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind, testCase.kind) << failure->localizedDescription;
        // Nothing reached the token endpoint, and nothing was stored.
        for (std::size_t index = grantsBefore; index < fake().signInServer().requests().size(); ++index)
            EXPECT_NE(fake().signInServer().requests()[index].path, "/common/oauth2/v2.0/token");
        EXPECT_FALSE(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)));
    }
}

TEST_F(ODSignInTest, ARefusedCodeIsAnAuthenticationErrorWithTheServicesText) {
    driver.show(std::make_shared<UIViewController>());
    const std::string address = startSignIn();
    const auto callback = followSignInPage(address);
    ASSERT_TRUE(callback);
    // The code is used up by someone else first.
    const auto code = queryItemsByName(callback->substr(callback->find('?') + 1))["code"];
    httplib::Client thief(fake().signInServer().baseURL());
    ASSERT_TRUE(
        thief.Post("/common/oauth2/v2.0/token",
                   "client_id=" + fake().application().id + "&grant_type=authorization_code&code=" + code,
                   "application/x-www-form-urlencoded"));
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*callback)));
    ASSERT_TRUE(waitFor(ended));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ODErrorKind::authentication);
    EXPECT_EQ(failure->serviceCode, "invalid_grant");
    EXPECT_EQ(failure->localizedDescription, "The code is not valid.");
}

TEST_F(ODSignInTest, ATokenRequestRedirectedElsewhereFailsAndNothingArrivesThere) {
    LocalHTTPServer elsewhere;
    elsewhere.start();
    driver.show(std::make_shared<UIViewController>());
    const std::string address = startSignIn();
    const auto callback = followSignInPage(address);
    ASSERT_TRUE(callback);
    fake().signInServer().redirectNextRequestsTo(1, 307, elsewhere.baseURL() + "/common/oauth2/v2.0/token");
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*callback)));
    ASSERT_TRUE(waitFor(ended));
    EXPECT_FALSE(client);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, ODErrorKind::authentication) << failure->localizedDescription;
    EXPECT_EQ(elsewhere.requestCount(), 0u) << "the code and the verifier went to another origin";
    EXPECT_FALSE(Keychain::shared().stringForAccount(std::string(ODClient::refreshTokenAccount)));
}

TEST_F(ODSignInTest, AStoredSignInIsTheClientWithoutASheet) {
    service->storeEarlierSignIn();
    driver.show(std::make_shared<UIViewController>());
    EXPECT_EQ(startSignIn(), "");
    ASSERT_TRUE(waitFor(ended));
    EXPECT_TRUE(client);
    EXPECT_EQ(fake().signInServer().requestCount(), 0u);
}

TEST_F(ODSignInTest, TheApplicationsScopeAsksForFilesAndOfflineAccess) {
    EXPECT_EQ(ODSignIn::serviceScopes({"onedrive.readwrite"}),
              (std::vector<std::string>{"Files.ReadWrite", "offline_access"}));
    EXPECT_EQ(ODSignIn::serviceScopes({"User.Read"}), (std::vector<std::string>{"User.Read"}));
}

} // namespace
