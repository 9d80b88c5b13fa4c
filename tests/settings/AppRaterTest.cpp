/*
 * Exercises the shared AppRater against a local HTTP server that answers the store lookup. SetUp
 * points the lookup base address at that server through an environment variable and reloads the
 * service configuration. It also writes down each address the application opener is asked to open,
 * and gives the rater dates from a manual clock that starts at 1.7e9 seconds since 1970. Tests set
 * stored defaults (launchCount, firstLaunchKey, itunesAppID, dontShowAgain, remindMeLater) and
 * drive foreground returns or call the rater directly. They then pump the main run loop until a
 * prompt shows or the console says why none did. TearDown resets the shared rater, the printer and
 * the address, so tests do not see each other's state.
 */
#include "settings/AppRater.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIApplication.h"
#include "shared/ServiceConfiguration.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ManualTime.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/ScreenDriver.h"
#include "support/http/LocalHTTPServer.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>

namespace {

// Seconds in a day. It moves the manual clock and back-dates the day count.
constexpr double day = 86400;

// The shared rater on a manual clock, a fake store lookup service on 127.0.0.1, the addresses the
// application opens written down.
class AppRaterTest : public DataFolderTest {
  protected:
    void SetUp() override {
        DataFolderTest::SetUp();
        // The mutex is there because the handler may run off the test thread. It answers every GET
        // /lookup with the body last set through answerLookupWith.
        store.route("GET", "/lookup", [this](const RecordedRequest&, httplib::Response& response) {
            std::lock_guard lock(mutex);
            response.set_content(lookupAnswer, "application/json");
        });
        store.start();
        lookupAddress =
            std::make_unique<ScopedEnvironmentVariable>("QUORVANE_STORE_LOOKUP_BASE_URL", store.baseURL());
        // The configuration is read again so that the overridden base address is the one the
        // lookup uses. TearDown reloads it once the variable is gone.
        reloadServiceConfiguration();
        // Each address the application would open is appended to `opened` instead of being opened.
        ApplicationOpener::setPrinter([this](const std::string& line) { opened.push_back(line); });
        // A fresh shared instance, so no prompt or setting from an earlier test carries over.
        AppRater::resetSharedInstance();
        rater = AppRater::sharedInstance();
        // The rater's "now" is 1.7e9 plus the manual clock. time.advance(3 * day) therefore moves
        // the rater three days on.
        rater->setDateSource([this] { return dateWithTimeIntervalSince1970(1.7e9 + time.now()); });
    }

    void TearDown() override {
        AppRater::resetSharedInstance();
        ApplicationOpener::setPrinter({});
        lookupAddress.reset();
        reloadServiceConfiguration();
    }

    void answerLookupWith(std::string body) {
        std::lock_guard lock(mutex);
        lookupAnswer = std::move(body);
    }

    // A return to the foreground, as the application makes one.
    void returnToForeground() {
        UIApplication::sharedApplication().enterBackground();
        UIApplication::sharedApplication().enterForeground();
        // Lets the work queued by the background and foreground transitions run before the test
        // looks.
        driver.settle();
    }

    // Waits for the lookup's answer to be handled: a prompt, or a console line holding the text written
    // after the first `from` lines (every ending without a prompt writes one).
    bool lookupEnded(const std::string& text, std::size_t from = 0) {
        // Lines before `from` are skipped so a line left by an earlier case cannot end the wait.
        // The min keeps `from` within the lines written so far. Returns false after the limit of
        // 10.
        return RunLoop::main().runUntil(
            [&] {
                if (rater->shownPrompt()) return true;
                const auto lines = console.lines();
                return std::any_of(
                    lines.begin() + static_cast<std::ptrdiff_t>(std::min(from, lines.size())), lines.end(),
                    [&](const std::string& line) { return line.find(text) != std::string::npos; });
            },
            10);
    }

    void startDayCountDaysAgo(double days) {
        // Back-dates the start of the day count by `days` days from the clock's current time.
        defaults().setDate(dateWithTimeIntervalSince1970(1.7e9 + time.now() - days * day), "firstLaunchKey");
    }

    std::int64_t launchCount() { return defaults().integerForKey("launchCount"); }

    ManualTime time;
    ScreenDriver driver;
    ConsoleCapture console;
    LocalHTTPServer store;
    std::unique_ptr<ScopedEnvironmentVariable> lookupAddress;
    std::mutex mutex;
    // The default answer. Its trackId 123456789 is what the first test expects to find stored as
    // itunesAppID.
    std::string lookupAnswer = R"({"resultCount": 1, "results": [{"trackId": 123456789, "bundleId": "x"}]})";
    std::vector<std::string> opened;
    std::shared_ptr<AppRater> rater;
};

TEST_F(AppRaterTest, TheSeventhReturnThreeDaysAfterTheCountStartedPrompts) {
    // The count starts now. Five returns come at once, then the clock moves three days; the sixth
    // return only counts, and the seventh reaches both thresholds and asks the store.
    startDayCountDaysAgo(0);
    for (int launch = 1; launch <= 5; ++launch)
        returnToForeground();
    time.advance(3 * day);
    returnToForeground();
    EXPECT_EQ(launchCount(), 6);
    EXPECT_EQ(store.requestCount(), 0u) << "the 6th does not ask";
    returnToForeground();
    EXPECT_EQ(launchCount(), 7);
    ASSERT_TRUE(lookupEnded("Store lookup"));
    auto prompt = rater->shownPrompt();
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->title, "Rate Quorvane");
    EXPECT_EQ(prompt->message, "If you like this application please rate. Thanks for your support.");
    EXPECT_EQ(prompt->buttonTitles(), (std::vector<std::string>{"No", "Let's Rate It", "Later"}));
    EXPECT_EQ(defaults().stringForKey("itunesAppID"), "123456789");
    ASSERT_EQ(store.requestCount(), 1u);
    const auto request = store.requests().front();
    // The lookup asks for this bundle id in the "tr" store.
    EXPECT_EQ(request.queryItems.find("bundleId")->second, "com.quorvane.recorder");
    EXPECT_EQ(request.queryItems.find("country")->second, "tr");
}

TEST_F(AppRaterTest, WithoutADayCountTheSeventhLaunchStartsItAndALaterOnePrompts) {
    for (int launch = 1; launch <= 7; ++launch)
        returnToForeground();
    ASSERT_TRUE(defaults().dateForKey("firstLaunchKey"));
    // The seventh launch started the day count. One second short of three days nothing is asked,
    // and at exactly three days the prompt comes, so the day threshold is reached at equality.
    time.advance(3 * day - 1);
    returnToForeground();
    EXPECT_EQ(store.requestCount(), 0u) << "a second short of three days";
    time.advance(1);
    returnToForeground();
    EXPECT_TRUE(lookupEnded("Store lookup"));
    EXPECT_TRUE(rater->shownPrompt());
}

TEST_F(AppRaterTest, TheLookupAgainstTheStore) {
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::string line; // what the console says when no prompt shows
        bool prompts;
    };
    // Each case is a lookup answer and either a prompt or the console line written instead. An id
    // given as the text "77" is accepted, a result without a trackId is passed over, and a
    // negative id or one holding other characters is ignored.
    const std::vector<Case> cases = {
        {"found", 200, R"({"results": [{"trackId": 42}]})", "", true},
        {"found as text", 200, R"({"results": [{"trackName": "x"}, {"trackId": "77"}]})", "", true},
        {"not found", 200, R"({"resultCount": 0, "results": []})", "Store lookup found no store id", false},
        {"malformed JSON", 200, R"({"results": [{"trackId": 4)", "Store lookup answer is not JSON", false},
        {"a fragment", 200, R"("results")", "Store lookup answer holds no results", false},
        {"server error", 500, R"({"results": [{"trackId": 42}]})", "Store lookup failed with status 500",
         false},
        {"id not digits", 200, R"({"results": [{"trackId": "12/../x"}]})",
         "Store lookup: ignored a store id that is not a number", false},
        {"negative id", 200, R"({"results": [{"trackId": -5}]})", "Store lookup: ignored a store id", false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The stored id is removed so that getApplicationID asks the store rather than using it.
        defaults().removeObjectForKey("itunesAppID");
        const std::size_t before = console.lines().size();
        if (entry.status == 200)
            answerLookupWith(entry.body);
        else
            store.answerNextRequestsWith(1, entry.status, entry.body);
        rater->getApplicationID();
        // A prompting case waits on "(none)", which never matches, so its wait can end only when
        // the prompt shows.
        ASSERT_TRUE(lookupEnded(entry.prompts ? "(none)" : entry.line, before));
        EXPECT_EQ(static_cast<bool>(rater->shownPrompt()), entry.prompts);
        EXPECT_EQ(defaults().objectForKey("itunesAppID").has_value(), entry.prompts);
        // Index 2 is "Later", which dismisses the prompt so the next case starts without one.
        if (auto prompt = rater->shownPrompt()) prompt->dismissWithClickedButtonIndex(2, false);
    }
}

TEST_F(AppRaterTest, AFailedLookupShowsNothingAndTheNextQualifyingLaunchTriesAgain) {
    // With the server stopped the lookup fails. A stored count of 6 and a day count four days old
    // make this return the qualifying seventh launch.
    store.stop();
    defaults().setInteger(6, "launchCount");
    startDayCountDaysAgo(4);
    returnToForeground();
    ASSERT_TRUE(lookupEnded("Store lookup failed: "));
    EXPECT_FALSE(rater->shownPrompt());
    EXPECT_FALSE(defaults().objectForKey("itunesAppID"));

    defaults().setString("987", "itunesAppID"); // as a lookup that got through would have left it
    returnToForeground();
    // The failed lookup left the thresholds met, so the next return prompts at once from the
    // stored id.
    EXPECT_TRUE(rater->shownPrompt()) << "a stored id prompts at once";
}

TEST_F(AppRaterTest, OnlyOnePromptIsShownAtATime) {
    // A stored id shows a prompt without a lookup. The lookup that follows stores 2, and only one
    // alert may then be visible.
    defaults().setInteger(42, "itunesAppID");
    rater->getApplicationID();
    rater->showRater();
    answerLookupWith(R"({"results": [{"trackId": 1}, {"trackId": 2}]})");
    defaults().removeObjectForKey("itunesAppID");
    rater->getApplicationID();
    ASSERT_TRUE(store.waitForRequestCount(1, 10));
    // The wait's result is not asserted; the alert count below is the check.
    RunLoop::main().runUntil([&] { return defaults().integerForKey("itunesAppID") == 2; }, 10);
    EXPECT_EQ(UIApplication::sharedApplication().visibleAlertViews().size(), 1u);
}

TEST_F(AppRaterTest, TheThreeAnswers) {
    defaults().setInteger(123, "itunesAppID");
    struct Case {
        std::string button;
        bool dontShowAgain;
        bool remindMeLater;
        bool restartsCount;
        std::string opens;
    };
    // "No" and "Later" restart the launch count at 0 and the day count at the clock's now. "Let's
    // Rate It" keeps both (9 and the date at 1 second) and opens the store page for id 123 on the
    // local server.
    const std::vector<Case> cases = {
        {"No", true, false, true, ""},
        {"Let's Rate It", true, false, false, "open " + store.baseURL() + "/app/id123"},
        {"Later", false, true, true, ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.button);
        // Flags, counts and the day count are set again before each case, so each answer is judged
        // from the same start.
        defaults().setBool(false, "dontShowAgain");
        defaults().setBool(false, "remindMeLater");
        defaults().setInteger(9, "launchCount");
        defaults().setDate(dateWithTimeIntervalSince1970(1), "firstLaunchKey");
        opened.clear();
        rater->showRater();
        ASSERT_TRUE(driver.tapAlertButton(entry.button));
        EXPECT_FALSE(rater->shownPrompt());
        EXPECT_EQ(defaults().boolForKey("dontShowAgain"), entry.dontShowAgain);
        EXPECT_EQ(defaults().boolForKey("remindMeLater"), entry.remindMeLater);
        EXPECT_EQ(launchCount(), entry.restartsCount ? 0 : 9);
        EXPECT_NEAR(timeIntervalSince1970(*defaults().dateForKey("firstLaunchKey")),
                    entry.restartsCount ? 1.7e9 + time.now() : 1, 0.01);
        EXPECT_EQ(opened,
                  entry.opens.empty() ? std::vector<std::string>{} : std::vector<std::string>{entry.opens});
    }
}

TEST_F(AppRaterTest, TheAnswerIsTheButtonPressedInEveryLanguageWithOrWithoutNo) {
    defaults().setInteger(123, "itunesAppID");
    struct Case {
        const char* language;
        bool hideNoButton;
        std::vector<std::string> buttons;
    };
    // Under tr_TR the "No" button reads "Hayır", while de_DE has no texts and shows English.
    // hideNoButton leaves only the other two buttons.
    const Case cases[] = {
        {"de_DE", false, {"No", "Let's Rate It", "Later"}},
        {"tr_TR", false, {"Hay\u0131r", "Let's Rate It", "Later"}},
        {"en_US", false, {"No", "Let's Rate It", "Later"}},
        {"de_DE", true, {"Let's Rate It", "Later"}},
        {"tr_TR", true, {"Let's Rate It", "Later"}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.language) + (entry.hideNoButton ? " without No" : " with No"));
        ScopedEnvironmentVariable language("LANGUAGE", entry.language);
        rater->hideNoButton = entry.hideNoButton;
        for (const auto& button : entry.buttons) {
            SCOPED_TRACE(button);
            defaults().setBool(false, "dontShowAgain");
            defaults().setBool(false, "remindMeLater");
            opened.clear();
            rater->showRater();
            ASSERT_TRUE(rater->shownPrompt());
            EXPECT_EQ(rater->shownPrompt()->buttonTitles(), entry.buttons);
            ASSERT_TRUE(driver.tapAlertButton(button));
            // The answer is judged by the title tapped, not its position, since hiding "No" shifts
            // the others.
            const bool later = button == "Later";
            const bool rate = button == "Let's Rate It";
            EXPECT_EQ(defaults().boolForKey("dontShowAgain"), !later);
            EXPECT_EQ(defaults().boolForKey("remindMeLater"), later);
            EXPECT_EQ(opened.size(), rate ? 1u : 0u);
        }
    }
}

TEST_F(AppRaterTest, AStoredLaunchCountOutOfRangeIsKeptInRangeBeforeCounting) {
    struct Case {
        std::int64_t stored;
        std::int64_t counted;
    };
    // Out-of-range counts are clamped before one is added. The int64 maximum becomes 1,000,000 and
    // counts to 1,000,001, negatives become 0 and count to 1, and 41 counts to 42.
    for (const auto& entry : {Case{std::numeric_limits<std::int64_t>::max(), 1'000'001}, Case{-5, 1},
                              Case{std::numeric_limits<std::int64_t>::min(), 1}, Case{41, 42}}) {
        defaults().setInteger(entry.stored, "launchCount");
        // The thresholds are passed directly. Only the stored count is checked.
        rater->appLaunchedWithDaysUntilCheck(3650, 7);
        EXPECT_EQ(launchCount(), entry.counted) << entry.stored;
    }
}

TEST_F(AppRaterTest, AfterNoNothingIsAskedAgainAndAfterLaterTheRemindMeThresholdsApply) {
    // After "Later", two launches and three days are enough to prompt again.
    rater->remindMeLaunchesUntilPrompt = 2;
    startDayCountDaysAgo(0);
    defaults().setInteger(123, "itunesAppID");
    defaults().setBool(true, "remindMeLater");
    returnToForeground();
    EXPECT_EQ(launchCount(), 1);
    time.advance(3 * day);
    returnToForeground();
    ASSERT_TRUE(rater->shownPrompt()) << "two launches and three days after Later";
    // "No" stops everything that follows. Ten returns and thirty days later there is no prompt,
    // and the count stays at the 0 that "No" left.
    ASSERT_TRUE(driver.tapAlertButton("No"));

    for (int launch = 0; launch < 10; ++launch)
        returnToForeground();
    time.advance(30 * day);
    returnToForeground();
    EXPECT_FALSE(rater->shownPrompt());
    EXPECT_EQ(launchCount(), 0) << "not even counted";
}

TEST_F(AppRaterTest, AStoredIdThatIsNotANumberNeverReachesAnAddress) {
    // A stored id with path characters is refused before any address is built, and the console
    // says the page was not opened.
    defaults().setString("1/../../evil", "itunesAppID");
    rater->openItunes();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(console.contains("Store page not opened"));
}

TEST_F(AppRaterTest, ANewVersionRestartsTheCountsWithTheVersionCheck) {
    // The stored version 0.9 differs from the running 1.0. The version check therefore clears
    // dontShowAgain, stores 1.0 and starts the count again at 1.
    rater->versionCheckEnabled = true;
    defaults().setBool(true, "dontShowAgain");
    defaults().setString("0.9", "appVersion");
    returnToForeground();
    EXPECT_FALSE(defaults().boolForKey("dontShowAgain"));
    EXPECT_EQ(defaults().stringForKey("appVersion"), "1.0");
    EXPECT_EQ(launchCount(), 1);
}

TEST_F(AppRaterTest, PromptTextsFollowThePreferredLanguageWhenTheBundleHasIt) {
    // The bundle has no German texts, so English is used. A preferred "tr" takes over from the
    // environment, and an unknown "xx" falls back to English.
    ScopedEnvironmentVariable language("LANGUAGE", "de_DE");
    EXPECT_EQ(rater->getLocalisedStringForKey("No"), "No") << "no German texts, none preferred: English";
    rater->preferredLanguage = "tr";
    EXPECT_EQ(rater->getLocalisedStringForKey("No"), "Hay\u0131r");
    rater->preferredLanguage = "xx";
    EXPECT_EQ(rater->getLocalisedStringForKey("No"), "No") << "neither has texts: English";
}

} // namespace
