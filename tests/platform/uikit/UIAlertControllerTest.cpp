#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

namespace {

class UIAlertControllerTest : public testing::Test {
  protected:
    void SetUp() override {
        UIApplication::sharedApplication().reset();
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
        UIApplication::sharedApplication().reset();
    }
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
};

TEST_F(UIAlertControllerTest, ChoosingAnActionClosesTheAlertBeforeItsHandlerRuns) {
    auto alert =
        UIAlertController::alertControllerWithTitle("Rename", "DocName", UIAlertControllerStyle::alert);
    alert->addTextFieldWithConfigurationHandler([](UITextField& field) { field.placeholder = "Name"; });
    bool stillPresentedInHandler = true;
    int calls = 0;
    alert->addAction(
        UIAlertAction::actionWithTitle("Submit", UIAlertActionStyle::defaultStyle, [&](UIAlertAction&) {
            stillPresentedInHandler = screen->presentedViewController() != nullptr;
            ++calls;
        }));
    screen->presentViewController(alert, true);
    ASSERT_EQ(screen->presentedViewController(), alert);
    EXPECT_EQ(alert->textFields().at(0)->placeholder, "Name");

    alert->selectAction(alert->actionTitled("Submit"));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(stillPresentedInHandler);
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(UIAlertControllerTest, ActionSheetsHangAsPopoversOnlyOnTablets) {
    auto sheet = UIAlertController::alertControllerWithTitle("Delete?", std::nullopt,
                                                             UIAlertControllerStyle::actionSheet);
    EXPECT_FALSE(sheet->popoverPresentationController());
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::pad);
    auto popover = sheet->popoverPresentationController();
    ASSERT_TRUE(popover);
    EXPECT_FALSE(popover->hasAnchor());
    popover->sourceView = screen->view();
    EXPECT_TRUE(popover->hasAnchor());
}

struct AlertViewListener : UIAlertViewDelegate {
    std::vector<int> clicks;
    bool visibleWhenTold = true;
    void clickedButtonAtIndex(UIAlertView& alert, int index) override {
        clicks.push_back(index);
        visibleWhenTold = alert.isVisible();
    }
};

TEST_F(UIAlertControllerTest, OlderAlertViewCountsTheCancelButtonFirst) {
    auto listener = std::make_shared<AlertViewListener>();
    auto alert = std::make_shared<UIAlertView>("Error", "No network", listener, "Ok",
                                               std::vector<std::string>{"Retry"});
    alert->show();
    EXPECT_EQ(UIApplication::sharedApplication().visibleAlertViews().size(), 1u);
    EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Ok", "Retry"}));
    alert->dismissWithClickedButtonIndex(1, true);
    EXPECT_EQ(listener->clicks, std::vector<int>{1});
    EXPECT_FALSE(listener->visibleWhenTold);
    alert->dismissWithClickedButtonIndex(1, true);
    EXPECT_EQ(listener->clicks.size(), 1u) << "a closed alert tells nothing again";
}

} // namespace
