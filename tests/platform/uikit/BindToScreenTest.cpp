#include "platform/uikit/BindToScreen.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Screen {
    std::vector<std::string> shown;
};

TEST(BindToScreenTest, AReportReachesTheScreenWithItsValuesWhileTheScreenLives) {
    auto screen = std::make_shared<Screen>();
    auto report =
        bindToScreen(std::weak_ptr<Screen>(screen), [](Screen& self, const std::string& name, int count) {
            self.shown.push_back(name + " " + std::to_string(count));
        });
    report(std::string("a.mp3"), 2);
    report(std::string("b.mp3"), 3);
    EXPECT_EQ(screen->shown, (std::vector<std::string>{"a.mp3 2", "b.mp3 3"}));
}

TEST(BindToScreenTest, AReportAfterTheScreenIsGoneDoesNothingAndKeepsNothingAlive) {
    auto screen = std::make_shared<Screen>();
    const std::weak_ptr<Screen> weakScreen = screen;
    int calls = 0;
    auto report = bindToScreen(weakScreen, [&calls](Screen&) { ++calls; });
    screen.reset();
    EXPECT_TRUE(weakScreen.expired());
    report();
    EXPECT_EQ(calls, 0);
}

TEST(BindToScreenDeathTest, AReportOffTheMainThreadStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto screen = std::make_shared<Screen>();
    auto report = bindToScreen(std::weak_ptr<Screen>(screen), [](Screen&) {});
    EXPECT_DEATH(std::thread([&report] { report(); }).join(),
                 "Fatal error: bindToScreen must run on the main thread");
}

} // namespace
