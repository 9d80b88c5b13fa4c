#include "device/ScreenCheckFormScreen.h"
#include "device/ScreenCheckListScreen.h"
#include "platform/uikit/UIApplication.h"
#include "support/ManualTime.h"
#include "support/ScreenDriver.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using PageStep = TouchInput::PageStep;

bool shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

TEST(CheckScreensTest, ReturnKeyAsksTheFieldsDelegateAndEndsEditing) {
    ScreenDriver driver;
    driver.show(std::make_shared<ScreenCheckFormScreen>(), ScreenDriver::Wrapping::navigationController);
    ASSERT_TRUE(driver.type("check.formName", "Memo"));
    ASSERT_TRUE(driver.pressReturn("check.formName"));
    EXPECT_TRUE(shows(driver.screenText(), "label \"Saved Memo\" (check.saved)")) << driver.screenText();
    EXPECT_FALSE(driver.find<UITextField>("check.formName")->isFirstResponder());
    EXPECT_FALSE(driver.pressReturn("check.saved")) << "a label has no Return key";
}

TEST(CheckScreensTest, SliderTakesFiniteNumbersWithinItsRange) {
    ScreenDriver driver;
    driver.show(std::make_shared<ScreenCheckFormScreen>(), ScreenDriver::Wrapping::navigationController);
    ASSERT_TRUE(driver.slide("check.rewind", "27"));
    EXPECT_TRUE(shows(driver.screenText(), "slider 27.00 (check.rewind)\nlabel \"Rewind 27 sec\""));
    for (const std::string value : {"nan", "inf", "-inf", "1e999", "", "27 sec"}) {
        EXPECT_FALSE(driver.slide("check.rewind", value)) << value;
        EXPECT_FALSE(driver.type("check.rewind", value)) << value;
    }
    EXPECT_EQ(driver.find<UISlider>("check.rewind")->value(), 27.0f);
    ASSERT_TRUE(driver.slide("check.rewind", "1e30"));
    EXPECT_EQ(driver.find<UISlider>("check.rewind")->value(), 60.0f) << "held to its maximum";
}

TEST(CheckScreensTest, PagesSwipeOneAtATimeAndNotPastEitherEnd) {
    ScreenDriver driver;
    driver.show(std::make_shared<ScreenCheckFormScreen>(), ScreenDriver::Wrapping::navigationController);
    EXPECT_TRUE(shows(driver.screenText(), "collection (check.pages) page 1 of 3\n   item 0 0: Page one\n"));
    EXPECT_FALSE(driver.page(PageStep::previous));
    ASSERT_TRUE(driver.page(PageStep::next));
    EXPECT_TRUE(shows(driver.screenText(), "page 2 of 3\n   item 0 1: Page two\nlabel \"Showing page two\""))
        << driver.screenText();
    ASSERT_TRUE(driver.page(PageStep::number, 3, "check.pages"));
    EXPECT_FALSE(driver.page(PageStep::next));
    EXPECT_FALSE(driver.page(PageStep::number, 4));
    EXPECT_FALSE(driver.page(PageStep::next, 0, "check.rewind")) << "a slider does not page";
}

TEST(CheckScreensTest, ProgressShowsInTheAlertAndOverTheWindowAndTheLockWindowLiesAboveBoth) {
    ScreenDriver driver;
    driver.show(std::make_shared<ScreenCheckFormScreen>(), ScreenDriver::Wrapping::navigationController);
    ASSERT_TRUE(driver.tap("Upload"));
    EXPECT_TRUE(driver.find("check.progressDisplay")) << "a view over the window is within reach";
    UIApplication::sharedApplication().enterBackground();
    driver.settle();
    const std::string screen = driver.screenText();
    const auto alert =
        screen.find("alert \"Uploading\"\n  1 of 2 files\n  progress 40% (check.uploadProgress)\n"
                    "  [Cancel] cancel\n");
    const auto overlay =
        screen.find("overlay: view (check.progressDisplay)\n  busy\n  label \"Uploading...\"\n");
    const auto lock = screen.find("-- window level 2001 (check.lockWindow) --\n== Locked ==\n");
    ASSERT_NE(alert, std::string::npos) << screen;
    ASSERT_NE(overlay, std::string::npos) << screen;
    ASSERT_NE(lock, std::string::npos) << screen;
    EXPECT_LT(alert, overlay);
    EXPECT_LT(overlay, lock);

    ASSERT_TRUE(driver.tap("Unlock")) << "touches go to the window on top";
    EXPECT_FALSE(shows(driver.screenText(), "Locked"));
    ASSERT_TRUE(driver.tapAlertButton("Cancel"));
    EXPECT_FALSE(shows(driver.screenText(), "overlay")) << driver.screenText();
    UIApplication::sharedApplication().enterForeground();
}

TEST(CheckScreensTest, SearchCancelsAndAPullRefreshesUntilTheAnswerComes) {
    ManualTime time;
    ScreenDriver driver;
    driver.show(std::make_shared<ScreenCheckListScreen>(), ScreenDriver::Wrapping::navigationController);
    EXPECT_FALSE(driver.cancelSearch()) << "nothing to cancel yet";
    ASSERT_TRUE(driver.type("check.search", "ure"));
    EXPECT_TRUE(shows(driver.screenText(),
                      "search \"ure\" placeholder \"Search names\" (check.search) active\n"
                      "table (check.list)\n   row 0 0: Lecture\n"));
    ASSERT_TRUE(driver.cancelSearch());
    EXPECT_TRUE(shows(driver.screenText(), "search \"\" placeholder \"Search names\" (check.search)\n"
                                           "table (check.list)\n   row 0 0: Interview\n"));

    ASSERT_TRUE(driver.pullToRefresh());
    EXPECT_TRUE(shows(driver.screenText(), "table (check.list)\n  refreshing\n"));
    EXPECT_FALSE(driver.pullToRefresh("check.list")) << "it is refreshing already";
    time.advance(1.0);
    const std::string refreshed = driver.screenText();
    EXPECT_FALSE(shows(refreshed, "refreshing"));
    EXPECT_TRUE(shows(refreshed, "row 0 3: Fetched 1")) << refreshed;
    EXPECT_FALSE(driver.pullToRefresh("check.search")) << "a search bar is not a list";
}

} // namespace
