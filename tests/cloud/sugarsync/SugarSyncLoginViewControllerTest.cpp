#include "cloud/sugarsync/SugarsyncScreenTestSupport.h"

#include "cloud/sugarsync/SSGenericFormatter.h"
#include "cloud/sugarsync/SugarSyncLoginViewController.h"
#include "platform/foundation/RunLoop.h"
#include "support/ManualTime.h"

#include <gtest/gtest.h>

namespace {

class RecordingValidationDelegate : public ValidationDelegate {
  public:
    void revalidate(const std::shared_ptr<void>& sender) override { senders.push_back(sender); }
    std::vector<std::shared_ptr<void>> senders;
};

TEST(SSGenericFormatterTest, EditsAreTestedAgainstTheLimitsAndCharacterSets) {
    struct Case {
        std::int32_t minLength, maxLength;
        std::optional<std::set<char32_t>> disallowed, allowed;
        std::string text;
        bool taken, valid;
    };
    const std::vector<Case> cases = {
        {5, 50, {}, {}, "abcde", true, false},
        {5, 50, {}, {}, "abcdef", true, true},
        {5, 50, {}, {}, std::string(50, 'a'), true, true},
        {5, 50, {}, {}, std::string(51, 'a'), false, false},
        {5, 20, {}, {}, std::string(21, 'p'), false, false},
        // Lengths count UTF-16 units: five letters outside the basic plane are ten.
        {5, 9, {}, {}, "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", false, false},
        {5, 0, {}, {}, std::string(500, 'a'), true, true},
        {0, 0, std::set<char32_t>{U'@'}, {}, "me@example", false, false},
        {0, 0, {}, std::set<char32_t>{U'@'}, "example", false, false},
        {0, 0, {}, std::set<char32_t>{U'\u00e9'}, "caf\u00e9", true, true},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.text);
        auto formatter = SSGenericFormatter::initWithValidationDelegate({}, {});
        formatter->minLength = item.minLength;
        formatter->maxLength = item.maxLength;
        formatter->disallowedValues = item.disallowed;
        formatter->allowedValues = item.allowed;
        EXPECT_EQ(formatter->isPartialStringValid(item.text), item.taken);
        EXPECT_EQ(formatter->isValid(), item.valid);
    }
}

TEST(SSGenericFormatterTest, AChangeOfValidityIsToldTwoTenthsOfASecondLater) {
    ManualTime time;
    auto delegate = std::make_shared<RecordingValidationDelegate>();
    auto formatter = SSGenericFormatter::initWithValidationDelegate(delegate, {});
    formatter->minLength = 5;
    const auto run = [] { RunLoop::main().runPending(); };
    ASSERT_TRUE(formatter->isPartialStringValid("abcdef"));
    time.advance(0.19);
    run();
    EXPECT_TRUE(delegate->senders.empty());
    time.advance(0.01);
    run();
    ASSERT_EQ(delegate->senders.size(), 1u);
    EXPECT_EQ(delegate->senders.front(), formatter);
    // No change, no word; a change back is told again.
    ASSERT_TRUE(formatter->isPartialStringValid("abcdefg"));
    ASSERT_TRUE(formatter->isPartialStringValid("abc"));
    time.advance(0.2);
    run();
    EXPECT_EQ(delegate->senders.size(), 2u);
}

class SugarSyncLoginViewControllerTest : public SugarsyncScreenTest {
  protected:
    // The screen takes passwords of at most 20 characters.
    SugarSyncLoginViewControllerTest() { servicePassword = "horse battery"; }
    void SetUp() override {
        SugarsyncScreenTest::SetUp();
        client = delegate->sugarSyncClient;
        screen = std::make_shared<SugarSyncLoginViewController>();
        client->setLoginWindow(screen);
        screen->setClient(client);
        screen->setCompletionHandler([this](int result, std::optional<SugarSyncError> error) {
            results.push_back(result);
            errors.push_back(error);
        });
        present(screen);
    }
    std::shared_ptr<SugarSyncClient> client;
    std::shared_ptr<SugarSyncLoginViewController> screen;
    std::vector<int> results;
    std::vector<std::optional<SugarSyncError>> errors;
};

TEST_F(SugarSyncLoginViewControllerTest, TheFieldsRefuseTooLongTextsAndTheErrorLineStartsHidden) {
    EXPECT_TRUE(screen->error->hidden);
    ASSERT_TRUE(driver.type("sugarsync.older.userName", std::string(50, 'u')));
    (void)driver.type("sugarsync.older.userName", std::string(51, 'u'));
    EXPECT_EQ(screen->userNameField->text, std::string(50, 'u'));
    ASSERT_TRUE(driver.type("sugarsync.older.password", std::string(20, 'p')));
    (void)driver.type("sugarsync.older.password", std::string(21, 'p'));
    EXPECT_EQ(screen->passwordField->text, std::string(20, 'p'));
}

TEST_F(SugarSyncLoginViewControllerTest, ARejectedSignInWritesTheLineAndCallsNoCompletion) {
    ASSERT_TRUE(driver.type("sugarsync.older.userName", SugarSyncFakeService::defaultUserName));
    ASSERT_TRUE(driver.type("sugarsync.older.password", "wrong password"));
    ASSERT_TRUE(driver.tap("sugarsync.older.login"));
    ASSERT_TRUE(until([&] { return !screen->error->hidden; }));
    EXPECT_EQ(screen->error->text, "The user name and password are incorrect.");
    EXPECT_TRUE(results.empty());
    // A change of validity hides the line again.
    ManualTime time;
    ASSERT_TRUE(driver.type("sugarsync.older.password", "abc"));
    time.advance(0.2);
    driver.settle();
    EXPECT_TRUE(screen->error->hidden);
}

// The screen's own failed sign-in waits for another try; a sign-in someone else started (the root browser's)
// must still end, or its caller waits for good.
TEST_F(SugarSyncLoginViewControllerTest, AnotherCallersFailedSignInEndsWhileTheScreenIsAttached) {
    auto ended = std::make_shared<std::vector<std::pair<int, std::optional<SugarSyncError>>>>();
    client->loginWithUserName(SugarSyncFakeService::defaultUserName, "wrong password",
                              [ended](int result, std::optional<SugarSyncError> error) {
                                  ended->emplace_back(result, std::move(error));
                              });
    ASSERT_TRUE(until([&] { return !ended->empty(); }));
    ASSERT_EQ(ended->size(), 1u);
    EXPECT_EQ(ended->front().first, SugarSyncClient::loginFailed);
    ASSERT_TRUE(ended->front().second);
    EXPECT_EQ(ended->front().second->code, 401);
    EXPECT_EQ(screen->error->text, "The user name and password are incorrect.");
    EXPECT_TRUE(results.empty()) << "the screen's own completion waits for its own sign-in";
}

TEST_F(SugarSyncLoginViewControllerTest, CancelGivesZeroOnce) {
    ASSERT_TRUE(driver.tap("sugarsync.older.cancel"));
    navigation->dismissViewControllerAnimated(false);
    EXPECT_EQ(results, std::vector<int>{0});
    EXPECT_FALSE(errors.front());
}

TEST_F(SugarSyncLoginViewControllerTest, ASignInGivesTwoAndLeavingAfterwardsGivesNothingMore) {
    ASSERT_TRUE(driver.type("sugarsync.older.userName", SugarSyncFakeService::defaultUserName));
    ASSERT_TRUE(driver.type("sugarsync.older.password", servicePassword));
    ASSERT_TRUE(driver.tap("sugarsync.older.login"));
    ASSERT_TRUE(until([&] { return !results.empty(); }));
    navigation->dismissViewControllerAnimated(false);
    EXPECT_EQ(results, std::vector<int>{2});
    EXPECT_TRUE(client->refreshToken());
}

TEST_F(SugarSyncLoginViewControllerTest, LeavingWithoutSigningInGivesZero) {
    navigation->dismissViewControllerAnimated(false);
    EXPECT_EQ(results, std::vector<int>{0});
}

} // namespace
