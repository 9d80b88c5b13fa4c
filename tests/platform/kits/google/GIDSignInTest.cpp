/*
 * Tests Google sign-in through the shared GIDSignIn instance: restoring an account from a keychain
 * record, and the interactive flow against a fake Google service whose sign-in page the test
 * follows itself. A restore writes or removes the keychain entry, calls
 * restorePreviousSignInWithCompletion, and drains the main run loop so the completion has run
 * before the result is read. The interactive fixture starts a sign-in and pulls the authorization
 * address the sheet printed to the console. It answers that address by following the fake page or
 * by cancelling, then pumps the run loop until the completion sets ended.
 */
#include "platform/kits/google/GIDSignIn.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/kits/OAuthHelper.h"
#include "platform/security/Keychain.h"
#include "platform/system/ASWebAuthenticationSession.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/GoogleDriveTestSupport.h"
#include "support/OneDriveTestSupport.h"
#include "support/QueryItemsByName.h"
#include "support/ScreenDriver.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using GIDSignInTest = DataFolderTest;

// What one restore completion handed over; called stays false if the completion did not run during
// the drain.
struct Restored {
    bool called = false;
    std::shared_ptr<GIDGoogleUser> user;
    std::optional<Error> error;
};

// The completion captures the local by reference, so the result only means something if the
// completion ran inside runPending below.
Restored restore() {
    Restored restored;
    GIDSignIn::sharedInstance().restorePreviousSignInWithCompletion(
        [&restored](std::shared_ptr<GIDGoogleUser> user, std::optional<Error> error) {
            restored = {true, std::move(user), std::move(error)};
        });
    RunLoop::main().runPending();
    return restored;
}

TEST_F(GIDSignInTest, RestoresTheStoredAccountAndNothingElse) {
    struct Case {
        std::optional<std::string> record;
        bool restores;
    };
    // The cases run in order against one keychain entry, so each overwrites or removes what the
    // one before left. The third follows the only successful case, so it also checks that a failed
    // restore leaves no current user behind.
    const Case cases[] = {
        {std::nullopt, false},
        {R"({"userID":"118","email":"ada@example.com","refreshToken":"1//r"})", true},
        {R"({"userID":"118","email":"ada@example.com"})", false},                     // no token
        {R"({"userID":118,"email":"ada@example.com","refreshToken":"1//r"})", false}, // not a string
        {"not json", false},
    };
    for (const auto& item : cases) {
        // A record is written verbatim, even one that is not JSON; a missing record removes the
        // account, so the first case starts empty.
        ASSERT_TRUE(item.record ? Keychain::shared().setString(*item.record, GIDSignIn::keychainAccount)
                                : Keychain::shared().removeAccount(GIDSignIn::keychainAccount));
        // hasPreviousSignIn only tracks whether a record exists: it is true for the unusable
        // records too, which restoring then rejects.
        EXPECT_EQ(GIDSignIn::sharedInstance().hasPreviousSignIn(), item.record.has_value());

        const auto restored = restore();
        const std::string shown = item.record.value_or("(none)");
        EXPECT_TRUE(restored.called) << shown;
        EXPECT_EQ(restored.user != nullptr, item.restores) << shown;
        // Exactly one of user and error is set: a user only for the well-formed record with a
        // string refreshToken, and an error otherwise, including when nothing is stored.
        EXPECT_EQ(restored.error.has_value(), !item.restores) << shown;
        EXPECT_EQ(GIDSignIn::sharedInstance().currentUser() != nullptr, item.restores) << shown;
        if (restored.user) {
            EXPECT_EQ(restored.user->userID, "118");
            EXPECT_EQ(restored.user->email, "ada@example.com");
        }
    }
}

} // namespace

namespace {

using namespace std::string_literals;

// The two Drive scopes asked for; the request puts openid and email in front of them.
const std::vector<std::string> driveScopes{"https://www.googleapis.com/auth/drive.file",
                                           "https://www.googleapis.com/auth/drive.appdata"};

class GIDInteractiveSignInTest : public DataFolderTest {
  protected:
    // Every test gets a fresh fake service and a shown screen to present the sheet from.
    void SetUp() override {
        DataFolderTest::SetUp();
        service = std::make_unique<GoogleFakeService>();
        driver.show(screen);
    }
    // Cancels any sheet still waiting and drains the run loop before the fake service is dropped,
    // so the sign-in has ended before the service it talks to goes away.
    void TearDown() override {
        ASWebAuthenticationSession::cancelWaitingSession();
        RunLoop::main().runPending();
        service.reset();
    }
    // Starts the sign-in and returns the address the sheet printed ("" when it printed none).
    std::string startSignIn() {
        // Counting the lines first limits the search to what this sign-in printed, and skips any
        // address left by an earlier case in the same test.
        const auto linesBefore = static_cast<std::ptrdiff_t>(console.lines().size());
        // The completion only records into fixture members; the tests read them after waitForEnd
        // has seen ended.
        GIDSignIn::sharedInstance().signInWithPresentingViewController(
            screen, std::nullopt, driveScopes,
            [this](std::optional<GIDSignInResult> result, std::optional<Error> error) {
                signedIn = std::move(result);
                failure = std::move(error);
                ended = true;
            });
        const auto lines = console.lines();
        return signInAddressIn(std::vector<std::string>(lines.begin() + linesBefore, lines.end()))
            .value_or("");
    }
    testing::AssertionResult waitForEnd() {
        // Pumps the main run loop for up to 20 seconds and returns as soon as the completion has
        // set ended.
        if (RunLoop::main().runUntil([this] { return ended; }, 20.0)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the sign-in did not end within 20 s";
    }

    std::unique_ptr<GoogleFakeService> service;
    ScreenDriver driver;
    ConsoleCapture console;
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    std::optional<GIDSignInResult> signedIn;
    std::optional<Error> failure;
    bool ended = false;
};

TEST_F(GIDInteractiveSignInTest, AsksWithPKCEStateAndScopesInOrderAndKeepsTheAccountInTheKeychainOnly) {
    const std::string address = startSignIn();
    ASSERT_TRUE(address.starts_with(service->fake().signInBaseURL() + "/o/oauth2/v2/auth?")) << address;
    auto asked = queryItemsByName(address.substr(address.find('?') + 1));
    EXPECT_EQ(asked["client_id"], service->fake().client().id);
    EXPECT_EQ(asked["redirect_uri"], service->fake().client().redirectURI);
    EXPECT_EQ(asked["response_type"], "code");
    // openid and email come first, then the requested scopes in the order given.
    EXPECT_EQ(asked["scope"], "openid email https://www.googleapis.com/auth/drive.file "
                              "https://www.googleapis.com/auth/drive.appdata");
    // Both the state and the challenge are 43 characters, the unpadded base64url length of 32
    // bytes; for S256 those bytes are the SHA-256 digest of the verifier.
    EXPECT_EQ(asked["state"].size(), 43u);
    EXPECT_EQ(asked["code_challenge_method"], "S256");
    EXPECT_EQ(asked["code_challenge"].size(), 43u);

    const auto callback = followSignInPage(address);
    ASSERT_TRUE(callback);
    // The callback the fake page redirected to is handed to the waiting session as if the system
    // had opened it, and this is what starts the code exchange.
    ASSERT_TRUE(ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*callback)));
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(signedIn && signedIn->user) << (failure ? failure->localizedDescription : "");
    EXPECT_EQ(signedIn->user->email, service->fake().client().email);
    EXPECT_EQ(GIDSignIn::sharedInstance().currentUser(), signedIn->user);

    // The last request to the sign-in server is the code exchange.
    const auto grant = service->fake().signInServer().requests().back();
    EXPECT_EQ(grant.method, "POST");
    EXPECT_EQ(grant.path, "/token");
    auto sent = queryItemsByName(grant.body);
    EXPECT_EQ(sent["grant_type"], "authorization_code");
    EXPECT_EQ(sent["client_id"], service->fake().client().id);
    EXPECT_EQ(sent["redirect_uri"], service->fake().client().redirectURI);
    // PKCE check: hashing the verifier sent with the code must give the challenge sent with the
    // authorization request.
    EXPECT_EQ(OAuthHelper::codeChallengeForVerifier(sent["code_verifier"]), asked["code_challenge"]);

    const auto record = Keychain::shared().stringForAccount(GIDSignIn::keychainAccount);
    ASSERT_TRUE(record);
    const auto tokens = service->fake().tokensGiven();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_NE(record->find(tokens[1]), std::string::npos); // the refresh token
    EXPECT_EQ(record->find(tokens[0]), std::string::npos); // the access token stays in memory
    // synchronize writes the defaults to Preferences.json in the test home, so the read below sees
    // what was persisted.
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults().synchronize());
    const std::string preferences = TestDataFolderEnvironment::home() + "/Preferences.json";
    std::ifstream file(preferences);
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Neither token may appear in any console line or in the saved preferences.
    for (const auto& line : console.lines())
        for (const auto& token : tokens)
            EXPECT_EQ(line.find(token), std::string::npos) << line;
    for (const auto& token : tokens)
        EXPECT_EQ(saved.find(token), std::string::npos);

    // Signing out clears the current user, invalidates the authorizer the result still holds, and
    // deletes the keychain record.
    GIDSignIn::sharedInstance().signOut();
    EXPECT_FALSE(GIDSignIn::sharedInstance().currentUser());
    EXPECT_FALSE(signedIn->user->authorizer->isValid());
    EXPECT_FALSE(Keychain::shared().stringForAccount(GIDSignIn::keychainAccount));
}

TEST_F(GIDInteractiveSignInTest, EndsWithoutAUserWhenTheSheetDoesNotComeBackRight) {
    struct Case {
        std::string name;
        std::function<void(const std::string& address)> answer;
        GIDSignInErrorCode code;
    };
    // A cancel and a denial on the page both end as canceled; only a callback whose state differs
    // from the one sent ends as failed.
    const Case cases[] = {
        {"cancelled", [](const std::string&) { ASWebAuthenticationSession::cancelWaitingSession(); },
         GIDSignInErrorCode::canceled},
        {"denied",
         [this](const std::string& address) {
             // Denial is switched on for this one page and back to consent right after, so the
             // cases that follow get the normal answer.
             service->fake().setAuthorizationAnswer(FakeGoogleDrive::AuthorizationAnswer::denial);
             ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(*followSignInPage(address)));
             service->fake().setAuthorizationAnswer(FakeGoogleDrive::AuthorizationAnswer::consent);
         },
         GIDSignInErrorCode::canceled},
        {"another state",
         [this](const std::string& address) {
             std::string callback = *followSignInPage(address);
             // Cutting at &state= and appending a new state keeps the code but replaces the state,
             // so only the state check can stop the exchange.
             callback = callback.substr(0, callback.find("&state=")) + "&state=forged";
             ASWebAuthenticationSession::handleOpenedURL(URL::URLWithString(callback));
         },
         GIDSignInErrorCode::failed},
    };
    for (const auto& item : cases) {
        // The flag is reset by hand because all cases share one fixture; signedIn and failure are
        // both overwritten by the next completion.
        ended = false;
        const auto requestsBefore = service->fake().signInServer().requestCount();
        const std::string address = startSignIn();
        ASSERT_FALSE(address.empty()) << item.name;
        item.answer(address);
        ASSERT_TRUE(waitForEnd()) << item.name;
        EXPECT_FALSE(signedIn) << item.name;
        ASSERT_TRUE(failure) << item.name;
        EXPECT_EQ(failure->code, static_cast<int>(item.code)) << item.name;
        // No code was exchanged.
        for (const auto& request : service->fake().signInServer().requests())
            EXPECT_NE(request.path, "/token") << item.name;
        // At most one new sign-in server request per case, leaving room for the page that
        // followSignInPage loads; the cancelled case loads none.
        EXPECT_LE(service->fake().signInServer().requestCount(), requestsBefore + 1) << item.name;
        EXPECT_FALSE(GIDSignIn::sharedInstance().currentUser()) << item.name;
    }
}

TEST_F(GIDInteractiveSignInTest, WithoutAClientIDNoSheetOpensAndTheErrorNamesTheSetting) {
    // With the shared configuration's client ID cleared, the sign-in fails before any sheet opens,
    // so no address is printed and the fake sees no request.
    GIDSignIn::sharedInstance().configuration.clientID = "";
    EXPECT_EQ(startSignIn(), "");
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, static_cast<int>(GIDSignInErrorCode::notConfigured));
    EXPECT_NE(failure->localizedDescription.find("GOOGLE_CLIENT_ID"), std::string::npos);
    EXPECT_EQ(service->fake().signInServer().requestCount(), 0u);
}

} // namespace
