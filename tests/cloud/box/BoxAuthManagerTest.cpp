/*
 * Exercises BoxAuthManager against the fake Box service: sign-in through the web authentication
 * sheet, the authorization address, callback checks, the code exchange, refresh, clearing the
 * tokens and the sheet's presentation anchor. A test builds managers through makeManager and
 * starts a sign-in that prints its address to the console. It then browses that address, hands a
 * crafted callback to ASWebAuthenticationSession or cancels the sheet, and waits on an Awaited
 * token that the completion sets. Checks read the completion's value, the keychain accounts, the
 * requests the fake API server recorded at the token endpoint and the console lines.
 */
#include "BoxTestSupport.h"

#include "cloud/box/BoxAuthManager.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "shared/ServiceConfiguration.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using AwaitedToken = Awaited<std::optional<std::string>>;

// Parses an address's query into names and values; an item without a value maps to an empty
// string, and since emplace keeps the first of duplicate names, "?code=a&code=b" gives code=a.
std::map<std::string, std::string> queryOf(const std::string& address) {
    std::map<std::string, std::string> items;
    for (const auto& item : queryItemsFromQuery(URL::URLWithString(address).query()))
        items.emplace(item.name, item.value.value_or(""));
    return items;
}

// Keeps only the requests to the token endpoint, in recorded order, so other API calls do not
// disturb the counts the tests assert.
std::vector<RecordedRequest> tokenRequests(LocalHTTPServer& server) {
    std::vector<RecordedRequest> found;
    for (const auto& request : server.requests())
        if (request.path == "/oauth2/token") found.push_back(request);
    return found;
}

// Reads the keychain account directly rather than through the manager, so a test sees what is
// really stored.
std::optional<std::string> storedAccessToken() {
    return Keychain::shared().stringForAccount("box_access_token");
}

std::optional<std::string> storedRefreshToken() {
    return Keychain::shared().stringForAccount("box_refresh_token");
}

class BoxAuthManagerTest : public BoxServiceTest {
  protected:
    // Cancels any sheet still waiting, then runs pending main-loop work so completions set off by
    // the cancel land before the next test starts.
    void TearDown() override {
        ASWebAuthenticationSession::cancelWaitingSession();
        RunLoop::main().runPending();
    }

    // An empty clientID means the fake client's id, so no empty id can be passed through here; the
    // secret and redirect URI always come from the fake client.
    std::shared_ptr<BoxAuthManager> makeManager(const std::string& clientID = "") const {
        const auto& client = fake.client();
        return std::make_shared<BoxAuthManager>(clientID.empty() ? client.id : clientID, client.secret,
                                                client.redirectURI);
    }

    // Starts a sign-in; the address the sheet printed.
    std::string startSignIn(const std::shared_ptr<BoxAuthManager>& manager,
                            const std::shared_ptr<AwaitedToken>& token) {
        // The completion only records the value; capturing the shared_ptr keeps the Awaited alive
        // for a completion that comes after this call returns.
        manager->login([token](const std::optional<std::string>& accessToken) { token->set(accessToken); });
        // Empty when nothing was printed, as when the address cannot be formed.
        return printedSignInAddress(console).value_or("");
    }

    // Waits for the refresh completion, with a failed wait reported as a test failure, then
    // returns the value the completion gave.
    std::optional<std::string> refresh(const std::shared_ptr<BoxAuthManager>& manager) {
        auto token = std::make_shared<AwaitedToken>();
        manager->refreshAccessToken(
            [token](const std::optional<std::string>& accessToken) { token->set(accessToken); });
        EXPECT_TRUE(token->wait());
        return token->value();
    }
};

} // namespace

TEST_F(BoxAuthManagerTest, SigningInThroughTheSheetKeepsBothTokensInTheKeychainOnly) {
    auto manager = makeManager();
    auto token = std::make_shared<AwaitedToken>();
    const std::string address = startSignIn(manager, token);
    ASSERT_FALSE(address.empty());

    // browseSignInAddress follows the address through the fake account server and returns the
    // redirect the sheet would receive.
    const std::string callback = browseSignInAddress(address);
    // rfind with position 0 is a starts-with test: the redirect must be the app's callback
    // carrying a code.
    ASSERT_EQ(callback.rfind("myboxapp://callback?code=", 0), 0u) << callback;
    // Handing the callback to the session completes the sheet, and the manager then exchanges the
    // code.
    EXPECT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(callback)));
    ASSERT_TRUE(token->wait());

    ASSERT_TRUE(token->value());
    EXPECT_EQ(storedAccessToken(), *token->value());
    ASSERT_TRUE(storedRefreshToken());
    EXPECT_TRUE(fake.store().isValidAccessToken(*token->value()));
    // The test requires the completion to arrive off the main thread.
    EXPECT_FALSE(token->cameOnMainThread());

    const auto requests = tokenRequests(fake.apiServer());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(requests[0].hasHeader("Authorization"));
    // The form body has no scheme or query mark, so prefixing "x:?" turns it into an address whose
    // query queryOf can parse.
    const auto form = queryOf("x:?" + requests[0].body);
    EXPECT_EQ(form.at("grant_type"), "authorization_code");
    EXPECT_EQ(form.at("code"), queryOf(callback).at("code"));
    EXPECT_EQ(form.at("client_id"), fake.client().id);
    EXPECT_EQ(form.at("client_secret"), fake.client().secret);
    // Exactly four fields: grant type, code, client id and secret; nothing else is sent with the
    // exchange.
    EXPECT_EQ(form.size(), 4u);

    // Nothing secret leaves the keychain: not the settings, not the console.
    const std::string code = queryOf(callback).at("code");
    // Each secret, the authorization code and the client secret included, must be absent from both
    // the preferences text and the whole console.
    for (const std::string& secret : {*token->value(), *storedRefreshToken(), code, fake.client().secret}) {
        EXPECT_EQ(preferencesText().find(secret), std::string::npos);
        EXPECT_EQ(consoleText().find(secret), std::string::npos) << consoleText();
    }
    // In their place the console carries masked markers.
    EXPECT_TRUE(console.contains("✅ Auth Code: [hidden]"));
    EXPECT_TRUE(console.contains("✅ Logged in — Access Token: [hidden]"));
}

// The second case's id holds &, = and a space; unescaped they would split or end the query, so
// they must appear as %26, %3D and %20, the space not as +.
TEST_F(BoxAuthManagerTest, TheAuthorizationAddressEscapesTheClientValuesAndCarriesAFreshState) {
    const struct {
        std::string clientID;
        std::string expectedText;
    } cases[] = {
        {"fake-box-client", "client_id=fake-box-client&redirect_uri=myboxapp%3A%2F%2Fcallback"},
        {"a&b=c d", "client_id=a%26b%3Dc%20d&redirect_uri="},
    };
    // The set gathers each sign-in's state; two entries after two sign-ins show that each sign-in
    // draws a state of its own.
    std::set<std::string> states;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.clientID);
        auto token = std::make_shared<AwaitedToken>();
        const std::string address = startSignIn(makeManager(testCase.clientID), token);
        EXPECT_EQ(
            address.rfind(fake.accountServer().baseURL() + "/api/oauth2/authorize?response_type=code&", 0),
            0u)
            << address;
        EXPECT_NE(address.find(testCase.expectedText), std::string::npos) << address;
        const auto query = queryOf(address);
        EXPECT_EQ(query.at("client_id"), testCase.clientID);
        EXPECT_EQ(query.at("redirect_uri"), "myboxapp://callback");
        EXPECT_EQ(query.at("state").size(), 43u);
        states.insert(query.at("state"));
        // Cancelled before the next case, so only one session waits at a time.
        ASWebAuthenticationSession::cancelWaitingSession();
    }
    EXPECT_EQ(states.size(), 2u);

    // Without a client id the parameter is empty, and the sheet still opens.
    const auto empty = std::make_shared<BoxAuthManager>("", "", "myboxapp://callback");
    auto token = std::make_shared<AwaitedToken>();
    EXPECT_NE(startSignIn(empty, token).find("client_id=&redirect_uri="), std::string::npos);
}

TEST_F(BoxAuthManagerTest, AnAddressThatCannotBeFormedEndsTheSignInAtOnceWithoutASheet) {
    // The base address holds a space and cannot be parsed; reloadServiceConfiguration makes the
    // configuration read the variable.
    ScopedEnvironmentVariable broken("QUORVANE_BOX_AUTHORIZATION_BASE_URL", "https://account box.com");
    reloadServiceConfiguration();
    auto token = std::make_shared<AwaitedToken>();
    startSignIn(makeManager(), token);
    // A count of 1 without any wait shows the completion ran inside login, once.
    EXPECT_EQ(token->count(), 1);
    EXPECT_FALSE(token->value());
    EXPECT_FALSE(printedSignInAddress(console));
    // cancelWaitingSession returns false when no session was waiting, so no sheet was started.
    EXPECT_FALSE(ASWebAuthenticationSession::cancelWaitingSession());
}

// Each case ends a sign-in without a code and matching state, so nothing may be exchanged or
// stored; the case says which console line, if any, the ending adds.
TEST_F(BoxAuthManagerTest, CallbacksWithoutACodeOrWithAnotherStateExchangeNothing) {
    enum class Ending { cancelled, opened };
    const struct {
        const char* name;
        Ending ending;
        std::string query; // STATE stands for the state the sheet sent
        const char* line;  // the console line it ends with, "" for none
    } cases[] = {
        {"cancel", Ending::cancelled, "", "❌ Auth failed: The sign-in was cancelled"},
        {"an error item", Ending::opened, "?error=access_denied&state=STATE", ""},
        {"a code with another state", Ending::opened, "?code=CODE&state=forged",
         "❌ Auth failed: the callback does not carry the state"},
        {"a code without a state", Ending::opened, "?code=CODE",
         "❌ Auth failed: the callback does not carry the state"},
        {"no query", Ending::opened, "", ""},
        {"an empty code", Ending::opened, "?code=&state=STATE", ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fake.apiServer().clearRequests();
        const std::size_t linesBefore = console.lines().size();
        auto token = std::make_shared<AwaitedToken>();
        const std::string address = startSignIn(makeManager(), token);
        const std::string state = queryOf(address).at("state");
        std::string query = testCase.query;
        // STATE (5 characters) becomes the state from the printed address and CODE (4 characters)
        // a fresh code the fake issued, so a callback is refused for its state or missing code,
        // never for an unknown code.
        if (const auto at = query.find("STATE"); at != std::string::npos) query.replace(at, 5, state);
        if (const auto at = query.find("CODE"); at != std::string::npos)
            query.replace(at, 4, fake.store().issueCode());
        // Cancelling stands for the user closing the sheet.
        if (testCase.ending == Ending::cancelled) {
            EXPECT_TRUE(ASWebAuthenticationSession::cancelWaitingSession());
        } else {
            EXPECT_TRUE(ASWebAuthenticationSession::handleOpenedURL(
                URL::URLWithString("myboxapp://callback" + query)));
        }
        ASSERT_TRUE(token->wait());
        EXPECT_FALSE(token->value());
        EXPECT_TRUE(tokenRequests(fake.apiServer()).empty());
        EXPECT_FALSE(storedAccessToken());
        const auto lines = console.lines();
        // The +1 skips the address line startSignIn printed, leaving only lines the ending added:
        // none for the error item, one state-failure line for a forged state.
        std::vector<std::string> added(lines.begin() + static_cast<long>(linesBefore) + 1, lines.end());
        if (std::string(testCase.line).empty()) {
            EXPECT_TRUE(added.empty()) << added.front();
        } else {
            ASSERT_EQ(added.size(), 1u);
            // A prefix match, since the line may carry more after the expected text.
            EXPECT_EQ(added[0].rfind(testCase.line, 0), 0u) << added[0];
        }
    }
}

TEST_F(BoxAuthManagerTest, ADeniedSignInComesBackWithAnErrorAndNoCode) {
    // The denial answer makes the fake account server redirect with an error item instead of a
    // code.
    fake.setAuthorizationAnswer(FakeBoxService::AuthorizationAnswer::denial);
    auto token = std::make_shared<AwaitedToken>();
    const std::string callback = browseSignInAddress(startSignIn(makeManager(), token));
    EXPECT_EQ(queryOf(callback).at("error"), "access_denied");
    ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(callback));
    ASSERT_TRUE(token->wait());
    EXPECT_FALSE(token->value());
    EXPECT_TRUE(tokenRequests(fake.apiServer()).empty());
}

// Two code items in one callback: the exchange must send the first, matching the first-wins rule
// queryOf applies to the form.
TEST_F(BoxAuthManagerTest, OfTwoCodesTheFirstIsExchanged) {
    auto token = std::make_shared<AwaitedToken>();
    const std::string state = queryOf(startSignIn(makeManager(), token)).at("state");
    const std::string first = fake.store().issueCode();
    const std::string second = fake.store().issueCode();
    ASWebAuthenticationSession::handleOpenedURL(
        URL::URLWithString("myboxapp://callback?code=" + first + "&code=" + second + "&state=" + state));
    ASSERT_TRUE(token->wait());
    EXPECT_TRUE(token->value());
    const auto requests = tokenRequests(fake.apiServer());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(queryOf("x:?" + requests[0].body).at("code"), first);
}

// Calls exchangeCodeForToken directly, skipping the sheet; the fake answers the next single API
// request with the case's status and body: no refresh token, a numeric refresh token, an error
// answer, cut-off JSON and an array.
TEST_F(BoxAuthManagerTest, AnExchangeAnswerWithoutBothTokensStoresNothing) {
    const struct {
        int status;
        std::string body;
    } cases[] = {
        {200, R"({"access_token": "a1", "expires_in": 3600, "token_type": "bearer"})"},
        {200, R"({"access_token": "a1", "refresh_token": 7})"},
        {400,
         R"({"error": "invalid_grant", "error_description": "Auth code doesn't exist or is invalid for the client"})"},
        {200, R"({"access_token": "a1", "refresh_token": )"},
        {200, R"(["a1", "r1"])"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        fake.answerNextAPIRequestsWith(1, testCase.status, testCase.body);
        auto token = std::make_shared<AwaitedToken>();
        makeManager()->exchangeCodeForToken("c0de",
                                            [token](const auto& accessToken) { token->set(accessToken); });
        ASSERT_TRUE(token->wait());
        EXPECT_FALSE(token->value());
        EXPECT_FALSE(storedAccessToken());
        EXPECT_FALSE(storedRefreshToken());
        // Every case, the 400 error answer too, ends on the same parse warning with both keychain
        // accounts empty.
        EXPECT_EQ(console.lines().back(), "⚠️ Could not parse token response");
    }

    // With the API server stopped the request itself fails, and the console line starts with the
    // exchange-failure prefix instead.
    fake.apiServer().stop();
    auto token = std::make_shared<AwaitedToken>();
    makeManager()->exchangeCodeForToken("c0de",
                                        [token](const auto& accessToken) { token->set(accessToken); });
    ASSERT_TRUE(token->wait());
    EXPECT_FALSE(token->value());
    EXPECT_EQ(console.lines().back().rfind("❌ Token exchange failed: ", 0), 0u) << console.lines().back();
}

TEST_F(BoxAuthManagerTest, ARefreshTakesTheStoredRefreshTokenOnceAndStoresTheNewPair) {
    // signIn stores a first token pair that the refresh must replace.
    const auto first = signIn();
    auto manager = makeManager();
    const auto renewed = refresh(manager);
    ASSERT_TRUE(renewed);
    EXPECT_NE(*renewed, first.accessToken);
    EXPECT_EQ(storedAccessToken(), *renewed);
    ASSERT_TRUE(storedRefreshToken());
    EXPECT_NE(*storedRefreshToken(), first.refreshToken);

    const auto requests = tokenRequests(fake.apiServer());
    ASSERT_EQ(requests.size(), 1u);
    const auto form = queryOf("x:?" + requests[0].body);
    EXPECT_EQ(form.at("grant_type"), "refresh_token");
    EXPECT_EQ(form.at("refresh_token"), first.refreshToken);
    EXPECT_EQ(form.at("client_id"), fake.client().id);
    EXPECT_EQ(form.at("client_secret"), fake.client().secret);

    // The answer is shown with its tokens hidden.
    const auto lines = console.lines();
    // The answer is printed on the line after this heading; the second assert makes sure that line
    // exists before raw[1] is read.
    const auto raw = std::find(lines.begin(), lines.end(), "🔎 Refresh raw response:");
    ASSERT_NE(raw, lines.end());
    ASSERT_NE(raw + 1, lines.end());
    EXPECT_NE(raw[1].find(R"("access_token":"[hidden]")"), std::string::npos) << raw[1];
    EXPECT_NE(raw[1].find(R"("refresh_token":"[hidden]")"), std::string::npos) << raw[1];
    // Fields that are not tokens are shown as they came.
    EXPECT_NE(raw[1].find(R"("expires_in":3600)"), std::string::npos) << raw[1];
    EXPECT_EQ(lines.back(), "✅ Token refreshed");
    for (const std::string& secret : {*renewed, *storedRefreshToken(), first.refreshToken})
        EXPECT_EQ(consoleText().find(secret), std::string::npos);

    // The service takes each refresh token once; the stored new one works again.
    EXPECT_TRUE(refresh(manager));
}

// Each case signs in afresh, then answers only the refresh. The lines after the raw-answer heading
// are the answer printed compactly with tokens hidden, or its byte count when it is not a JSON
// object ("[1, 2]" is 6 bytes, "<html>down</html>" 17), then any error lines. Only invalid_grant
// clears both tokens; invalid_client has no description and prints an empty one.
TEST_F(BoxAuthManagerTest, RefreshAnswersThatGrantNothingLeaveTheTokensUnlessTheGrantIsInvalid) {
    const struct {
        int status;
        std::string body;
        std::vector<std::string> lines; // after the raw-answer heading
        bool tokensKept;
    } cases[] = {
        {400,
         R"({"error": "invalid_grant", "error_description": "Invalid refresh token"})",
         {R"({"error":"invalid_grant","error_description":"Invalid refresh token"})",
          "❌ OAuth Error: invalid_grant", "❌ Description: Invalid refresh token"},
         false},
        {400,
         R"({"error": "invalid_client"})",
         {R"({"error":"invalid_client"})", "❌ OAuth Error: invalid_client", "❌ Description: "},
         true},
        {200, R"({"token_type": "bearer"})", {R"({"token_type":"bearer"})"}, true},
        {200, R"({"access_token": "only"})", {R"({"access_token":"[hidden]"})"}, true},
        {200, "[1, 2]", {"(6 bytes that are not a JSON object)"}, true},
        {500,
         "<html>down</html>",
         {"(17 bytes that are not a JSON object)", "❌ JSON parse error: the body is not valid JSON"},
         true},
        {200,
         std::string("\xff\xfe", 2),
         {"No readable response", "❌ JSON parse error: the body is not valid JSON"},
         true},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.body);
        const auto pair = signIn();
        fake.answerNextAPIRequestsWith(1, testCase.status, testCase.body);
        const std::size_t linesBefore = console.lines().size();
        EXPECT_FALSE(refresh(makeManager()));
        const auto lines = console.lines();
        ASSERT_GT(lines.size(), linesBefore);
        EXPECT_EQ(lines[linesBefore], "🔎 Refresh raw response:");
        // Everything after the heading at linesBefore must equal the case's lines exactly, with
        // none missing or extra.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(linesBefore) + 1, lines.end()),
                  testCase.lines);
        EXPECT_EQ(storedAccessToken().has_value(), testCase.tokensKept);
        EXPECT_EQ(storedRefreshToken().has_value(), testCase.tokensKept);
        if (testCase.tokensKept) {
            // Kept tokens must be the very pair this case's sign-in stored.
            EXPECT_EQ(storedRefreshToken(), pair.refreshToken);
        }
    }
}

TEST_F(BoxAuthManagerTest, AnInvalidGrantForARefreshTokenNoLongerStoredSignsNobodyOut) {
    const auto current = signIn();
    const std::string answer = R"({"error": "invalid_grant", "error_description": "Invalid refresh token"})";
    auto token = std::make_shared<AwaitedToken>();
    // Feeds an invalid_grant answer for a refresh token other than the stored one; the stored pair
    // must stay, so an answer about an older token cannot sign out a newer sign-in.
    makeManager()->handleRefreshResponse(dataFromString(answer), std::nullopt, std::nullopt,
                                         "an-older-refresh-token",
                                         [token](const auto& accessToken) { token->set(accessToken); });
    EXPECT_FALSE(token->value());
    EXPECT_EQ(storedAccessToken(), current.accessToken);
    EXPECT_EQ(storedRefreshToken(), current.refreshToken);
}

TEST_F(BoxAuthManagerTest, WithoutARefreshTokenTheRefreshEndsAtOnce) {
    auto token = std::make_shared<AwaitedToken>();
    makeManager()->refreshAccessToken([token](const auto& accessToken) { token->set(accessToken); });
    // With no refresh token stored, the completion runs at once, before any wait, and no request
    // reaches the server.
    EXPECT_EQ(token->count(), 1);
    EXPECT_FALSE(token->value());
    EXPECT_EQ(console.lines().back(), "⚠️ No refresh token stored. Need login again.");
    EXPECT_EQ(fake.apiServer().requestCount(), 0u);

    // After the server stops, the refresh fails in transport: no token is given and the stored
    // refresh token is kept.
    fake.apiServer().stop();
    signIn();
    auto failed = std::make_shared<AwaitedToken>();
    makeManager()->refreshAccessToken([failed](const auto& accessToken) { failed->set(accessToken); });
    ASSERT_TRUE(failed->wait());
    EXPECT_FALSE(failed->value());
    EXPECT_EQ(console.lines().back().rfind("❌ Refresh failed: ", 0), 0u);
    EXPECT_TRUE(storedRefreshToken());
}

TEST_F(BoxAuthManagerTest, ClearingTheTokensSignsTheUserOut) {
    signIn();
    ASSERT_TRUE(BoxAuthManager::storedAccessToken());
    // clearTokens empties both keychain accounts, as the static accessors show.
    makeManager()->clearTokens();
    EXPECT_FALSE(BoxAuthManager::storedAccessToken());
    EXPECT_FALSE(BoxAuthManager::storedRefreshToken());
}

TEST_F(BoxAuthManagerTest, FormPairsAreEscapedAndKeepTheirOrder) {
    // Names and values are percent-escaped (space as %20, + as %2B) and the pairs keep their
    // order; empty input gives an empty list.
    EXPECT_EQ(BoxAuthManager::formEncode({{"grant_type", "refresh_token"}, {"a b", "c&d=e+f"}}),
              (std::vector<std::string>{"grant_type=refresh_token", "a%20b=c%26d%3De%2Bf"}));
    EXPECT_TRUE(BoxAuthManager::formEncode({}).empty());
}

TEST_F(BoxAuthManagerTest, TheSheetIsShownOverTheKeyWindowFullScreen) {
    auto manager = makeManager();
    auto root = std::make_shared<UIViewController>();
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    // The anchor is the visible key window, and once it has been asked for the root controller
    // must present full screen.
    EXPECT_EQ(manager->keyWindowAnchor(), window);
    EXPECT_EQ(root->modalPresentationStyle, UIModalPresentationStyle::fullScreen);
    // Once the window is hidden, the anchor must be some other window, and not null.
    window->setHidden(true);
    const auto anchor = manager->keyWindowAnchor();
    ASSERT_TRUE(anchor);
    EXPECT_NE(anchor, window);
}
