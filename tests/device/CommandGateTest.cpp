#include "device/DeviceTestSupport.h"

#include "platform/system/ProgressHUD.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"

#include <gtest/gtest.h>

namespace {

// A screen with a button that counts its taps and a Cancel that takes the busy display down.
class WorkScreen : public UIViewController {
  public:
    int taps = 0;
    int cancels = 0;
    std::shared_ptr<ProgressHUD> busy;

    void viewDidLoad() override {
        setTitle("Work");
        auto button = UIButton::buttonWithType(UIButtonType::system);
        button->setTitle("Go", UIControlStateNormal);
        button->accessibilityIdentifier = "work.go";
        button->addTarget(sharedAs<WorkScreen>(), &WorkScreen::go, "go", UIControlEventTouchUpInside);
        view()->addSubview(button);
        auto cancel = UIBarButtonItem::initWithTitle("Cancel", UIBarButtonItemStyle::plain,
                                                     sharedAs<WorkScreen>(), &WorkScreen::cancel, "cancel");
        navigationItem().setLeftBarButtonItem(cancel);
    }
    void go() { ++taps; }
    void cancel() {
        ++cancels;
        if (busy) busy->hideAnimated(false);
    }
};

class CommandGateTest : public DeviceTest {
  protected:
    void SetUp() override {
        DeviceTest::SetUp();
        screen = std::make_shared<WorkScreen>();
        show(std::make_shared<UIViewController>());
        // Pushed, so that the screen has a way back: its Cancel.
        std::dynamic_pointer_cast<UINavigationController>(window->rootViewController())
            ->pushViewController(screen, false);
    }
    std::shared_ptr<WorkScreen> screen;
};

// The part of the printed text from the command line given up to the next command line.
std::string after(const std::string& output, const std::string& command) {
    const auto start = output.find("> " + command + "\n");
    if (start == std::string::npos) return "(no " + command + ")";
    const auto from = start + command.size() + 3;
    const auto end = output.find("\n> ", from);
    return output.substr(from, end == std::string::npos ? std::string::npos : end - from + 1);
}

TEST_F(CommandGateTest, ABusyDisplayTakesTheScreensTouchesAndCancelIsTheWayOut) {
    screen->busy = ProgressHUD::showHUDAddedTo(window, false);
    const std::string output =
        run("tap work.go\nrow 0 0\nback\nscreen\ncancel\ntap work.go\nquit\n", Echo::on);
    for (const char* refused : {"tap work.go", "row 0 0", "back"})
        EXPECT_EQ(after(output, refused).rfind("! busy", 0), 0u) << refused << "\n" << output;
    EXPECT_NE(after(output, "screen").find("overlay"), std::string::npos) << output;
    EXPECT_EQ(screen->cancels, 1) << output;
    EXPECT_EQ(screen->taps, 1) << "only the tap after the display went\n" << output;
}

TEST_F(CommandGateTest, TheBusyLineSaysWhetherTheWorkHasACancel) {
    screen->busy = ProgressHUD::showHUDAddedTo(window, false);
    std::string output = run("tap work.go\nquit\n", Echo::on);
    EXPECT_NE(after(output, "tap work.go")
                  .find("! busy: the screen takes no touches until the work ends (cancel "
                        "stops it)\n"),
              std::string::npos)
        << output;

    screen->navigationItem().setLeftBarButtonItem(nullptr);
    output = run("tap work.go\ncancel\nquit\n", Echo::on);
    EXPECT_NE(after(output, "tap work.go")
                  .find("! busy: the screen takes no touches until the work ends; it has no "
                        "Cancel button\n"),
              std::string::npos)
        << output;
    EXPECT_NE(after(output, "cancel").find("! the work on screen has no Cancel button"), std::string::npos)
        << output;
    EXPECT_EQ(screen->taps, 0);
}

TEST_F(CommandGateTest, AnAlertOnTopOfABusyDisplayCanBeAnswered) {
    screen->busy = ProgressHUD::showHUDAddedTo(window, false);
    bool answered = false;
    auto alert = UIAlertController::alertControllerWithTitle("Failed", "It did not work.",
                                                             UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::cancel,
                                                    [&answered](UIAlertAction&) { answered = true; }));
    screen->presentViewController(alert, false);
    const std::string output = run("alert OK\nquit\n", Echo::on);
    EXPECT_TRUE(answered) << output;
}

TEST_F(CommandGateTest, EachAnnouncementIsPrintedOnce) {
    UIAccessibilityPostNotification(UIAccessibilityNotification::announcement, "Push notifications enabled");
    const std::string output = run("screen\nquit\n", Echo::on);
    const std::string line = "announced \"Push notifications enabled\"\n";
    const auto first = output.find(line);
    ASSERT_NE(first, std::string::npos) << output;
    EXPECT_EQ(output.find(line, first + 1), std::string::npos) << "printed once\n" << output;
}

TEST_F(CommandGateTest, AFullScreenOpaqueWindowHidesTheWindowsBeneathIt) {
    auto secret = std::make_shared<UILabel>(CGRectMake(0, 0, 100, 20));
    secret->text = "Salary talk";
    screen->view()->addSubview(secret);

    auto cover = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    cover->windowLevel = UIWindowLevelAlert + 1;
    auto shade = std::make_shared<UIViewController>();
    shade->setTitle("Shade");
    cover->setRootViewController(shade);
    cover->setHidden(false);

    shade->view()->backgroundColor = UIColor::whiteColor().colorWithAlphaComponent(0.5);
    std::string output = run("screen\nquit\n", Echo::on);
    EXPECT_NE(after(output, "screen").find("Salary talk"), std::string::npos) << "seen through\n" << output;

    shade->view()->backgroundColor = UIColor::whiteColor();
    output = run("screen\nquit\n", Echo::on);
    EXPECT_EQ(output.find("Salary talk"), std::string::npos) << output;
    EXPECT_NE(after(output, "screen").find("== Shade =="), std::string::npos) << output;
    cover->setHidden(true);
}

} // namespace
