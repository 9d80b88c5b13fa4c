#include "platform/system/AppEvents.h"
#include "platform/foundation/RunLoop.h"
#include "platform/system/AppLinkUtility.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/http/TextPattern.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace {

std::vector<std::string> eventLogLines() {
    std::istringstream text(readTextFile(AppEvents::eventLogPath()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

using AppEventsTest = DataFolderTest;

TEST_F(AppEventsTest, EachEventIsOneTimestampedLineInTheLogAndOnTheConsole) {
    std::filesystem::remove(AppEvents::eventLogPath());
    ConsoleCapture console;

    AppEvents::shared().logEvent("app_activated");
    AppEvents::shared().logEvent("line\nbreak\x7f");

    const auto lines = eventLogLines();
    ASSERT_EQ(lines.size(), 2u);
    const TextPattern stamped(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (.*))");
    auto match = stamped.match(lines[0]);
    ASSERT_TRUE(match) << lines[0];
    EXPECT_EQ((*match)[1], "app_activated");
    match = stamped.match(lines[1]);
    ASSERT_TRUE(match) << lines[1];
    EXPECT_EQ((*match)[1], "line?break?");
    EXPECT_TRUE(console.contains("App event: app_activated"));
}

TEST_F(AppEventsTest, ConcurrencyOfLoggersKeepsEveryLineWhole) {
    std::filesystem::remove(AppEvents::eventLogPath());
    ConsoleCapture console;
    std::vector<std::thread> loggers;
    for (int thread = 0; thread < 4; ++thread)
        loggers.emplace_back([thread] {
            for (int index = 0; index < 50; ++index)
                AppEvents::shared().logEvent("event_" + std::to_string(thread) + "_" + std::to_string(index));
        });
    for (auto& logger : loggers)
        logger.join();

    const auto lines = eventLogLines();
    ASSERT_EQ(lines.size(), 200u);
    const TextPattern whole(R"(\S+Z event_\d_\d+)");
    for (const auto& line : lines)
        EXPECT_TRUE(whole.matches(line)) << line;
}

struct DeferredLink {
    std::optional<URL> link;
    std::optional<Error> error;
};

DeferredLink fetchDeferredLink() {
    std::optional<DeferredLink> answer;
    bool onMainThread = false;
    AppLinkUtility::fetchDeferredAppLink([&](std::optional<URL> link, std::optional<Error> error) {
        onMainThread = RunLoop::main().isMainThread();
        answer = DeferredLink{link, error};
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer.has_value(); }, 5));
    EXPECT_TRUE(onMainThread);
    return answer.value_or(DeferredLink{});
}

using AppLinkUtilityTest = DataFolderTest;

TEST_F(AppLinkUtilityTest, OnlyTheApplicationsOwnSchemeAndHttpsAreHandedOn) {
    struct Case {
        std::string pending;
        std::optional<std::string> handedOn;
    };
    const std::vector<Case> cases{
        {"quorvane://recordings/open?id=7\n", "quorvane://recordings/open?id=7"},
        {"  https://example.com/campaign  \r\nsecond line", "https://example.com/campaign"},
        {"HTTPS://EXAMPLE.COM/", "HTTPS://EXAMPLE.COM/"},
        {"Quorvane://x", "Quorvane://x"},
        {"http://example.com/token-in-the-clear", std::nullopt},
        {"javascript:alert(document.cookie)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"myboxapp://callback?code=foreign", std::nullopt},
        {"sms:+15550100", std::nullopt},
        {"no scheme at all", std::nullopt},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.pending);
        writeTextFile(AppLinkUtility::deferredAppLinkPath(), entry.pending);
        ConsoleCapture console;

        const auto answer = fetchDeferredLink();

        if (entry.handedOn) {
            ASSERT_TRUE(answer.link);
            EXPECT_EQ(answer.link->absoluteString(), *entry.handedOn);
            EXPECT_FALSE(answer.error);
        } else {
            EXPECT_FALSE(answer.link);
            EXPECT_TRUE(answer.error);
            EXPECT_TRUE(console.contains("is not opened"));
            EXPECT_FALSE(console.contains("token-in-the-clear"));
            EXPECT_FALSE(console.contains("cookie"));
        }
        // A link is handed over once.
        EXPECT_FALSE(std::filesystem::exists(AppLinkUtility::deferredAppLinkPath()));
        const auto again = fetchDeferredLink();
        EXPECT_FALSE(again.link);
        EXPECT_FALSE(again.error);
    }
}

TEST_F(AppLinkUtilityTest, AnEmptyPendingFileHandsOnNothing) {
    writeTextFile(AppLinkUtility::deferredAppLinkPath(), " \n");
    const auto answer = fetchDeferredLink();
    EXPECT_FALSE(answer.link);
    EXPECT_FALSE(answer.error);
}

} // namespace
