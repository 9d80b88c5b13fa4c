#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIWindow.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Writes every life-cycle call into a shared journal as "NAME.call".
class JournalController : public UIViewController {
  public:
    JournalController(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal) {}
    void viewDidLoad() override { journal_.push_back(name_ + ".load"); }
    void viewWillAppear(bool) override { journal_.push_back(name_ + ".willAppear"); }
    void viewDidAppear(bool) override { journal_.push_back(name_ + ".didAppear"); }
    void viewWillDisappear(bool) override { journal_.push_back(name_ + ".willDisappear"); }
    void viewDidDisappear(bool) override { journal_.push_back(name_ + ".didDisappear"); }

  private:
    std::string name_;
    std::vector<std::string>& journal_;
};

// Notes whether the screen finds its navigation controller at each call a screen sets its bars up in.
class NavigationAwareController : public UIViewController {
  public:
    void viewDidLoad() override { seen.push_back(navigationController() != nullptr); }
    void viewWillAppear(bool) override { seen.push_back(navigationController() != nullptr); }
    void viewWillDisappear(bool) override { seen.push_back(navigationController() != nullptr); }
    std::vector<bool> seen;
};

class UIViewControllerTest : public testing::Test {
  protected:
    void SetUp() override { UIApplication::sharedApplication().reset(); }
    void TearDown() override { UIApplication::sharedApplication().reset(); }
    std::shared_ptr<JournalController> make(const std::string& name) {
        return std::make_shared<JournalController>(name, journal);
    }
    std::vector<std::string> take() { return std::exchange(journal, {}); }
    std::vector<std::string> journal;
};

using Calls = std::vector<std::string>;

TEST_F(UIViewControllerTest, NavigationStackDrivesTheLifeCycleInOrder) {
    auto home = make("home");
    auto navigation = UINavigationController::initWithRootViewController(home);
    EXPECT_TRUE(take().empty()) << "nothing loads before the window shows it";

    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(take(), (Calls{"home.load", "home.willAppear", "home.didAppear"}));
    EXPECT_TRUE(window->isKeyWindow());

    auto detail = make("detail");
    navigation->pushViewController(detail, true);
    EXPECT_EQ(take(), (Calls{"home.willDisappear", "detail.load", "detail.willAppear", "home.didDisappear",
                             "detail.didAppear"}));
    EXPECT_EQ(detail->navigationController(), navigation);
    EXPECT_TRUE(detail->view()->isDescendantOfView(*window));
    EXPECT_FALSE(home->view()->window());

    EXPECT_EQ(navigation->popViewControllerAnimated(true), detail);
    EXPECT_EQ(take(),
              (Calls{"detail.willDisappear", "home.willAppear", "detail.didDisappear", "home.didAppear"}));
    EXPECT_FALSE(detail->navigationController());
    EXPECT_EQ(navigation->popViewControllerAnimated(true), nullptr) << "the root stays";
    EXPECT_TRUE(take().empty());
}

TEST_F(UIViewControllerTest, APushedScreenHasItsNavigationControllerFromLoadToDisappearing) {
    // A pushed screen shows its toolbar from viewDidLoad/viewWillAppear; it is a child before either.
    auto navigation = UINavigationController::initWithRootViewController(make("home"));
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto pushed = std::make_shared<NavigationAwareController>();
    navigation->pushViewController(pushed, true);
    navigation->popViewControllerAnimated(true);
    EXPECT_EQ(pushed->seen, (std::vector<bool>{true, true, true})) << "load, will appear, will disappear";
    EXPECT_FALSE(pushed->navigationController()) << "gone from the stack once popped";
}

TEST_F(UIViewControllerTest, PushWhileOffScreenOnlyChangesTheStack) {
    auto navigation = UINavigationController::initWithRootViewController(make("home"));
    navigation->pushViewController(make("detail"), false);
    EXPECT_TRUE(take().empty());
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    EXPECT_EQ(take(), (Calls{"detail.load", "detail.willAppear", "detail.didAppear"}));
}

TEST_F(UIViewControllerTest, PresentationServesFromTheTopAncestorAndDismissesInOrder) {
    auto home = make("home");
    auto navigation = UINavigationController::initWithRootViewController(home);
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    take();

    auto sheet = make("sheet");
    int presented = 0;
    home->presentViewController(sheet, true, [&] { ++presented; });
    EXPECT_EQ(presented, 1);
    EXPECT_EQ(take(), (Calls{"sheet.load", "sheet.willAppear", "sheet.didAppear"}))
        << "a sheet leaves home on screen";
    EXPECT_EQ(sheet->presentingViewController(), navigation);
    EXPECT_EQ(home->presentedViewController(), sheet);

    ConsoleCapture console;
    home->presentViewController(make("second"), true, [&] { ++presented; });
    EXPECT_EQ(presented, 1) << "presenting twice does nothing";
    EXPECT_TRUE(console.contains("already presenting"));

    int dismissed = 0;
    sheet->dismissViewControllerAnimated(true, [&] { ++dismissed; });
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(take(), (Calls{"sheet.willDisappear", "sheet.didDisappear"}));
    EXPECT_FALSE(home->presentedViewController());
}

TEST_F(UIViewControllerTest, FullScreenPresentationCoversThePresenter) {
    auto home = make("home");
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    window->setRootViewController(home);
    window->makeKeyAndVisible();
    take();
    auto cover = make("cover");
    cover->modalPresentationStyle = UIModalPresentationStyle::fullScreen;
    home->presentViewController(cover, false);
    EXPECT_EQ(take(), (Calls{"cover.load", "cover.willAppear", "home.willDisappear", "cover.didAppear",
                             "home.didDisappear"}));
    home->dismissViewControllerAnimated(false);
    EXPECT_EQ(take(),
              (Calls{"cover.willDisappear", "home.willAppear", "cover.didDisappear", "home.didAppear"}));
}

TEST_F(UIViewControllerTest, HigherWindowTakesTheKeyAndGivesItBackWhenHidden) {
    auto main = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    main->setRootViewController(make("main"));
    main->makeKeyAndVisible();
    auto lock = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    lock->windowLevel = UIWindowLevelAlert + 1;
    lock->setRootViewController(make("lock"));
    lock->makeKeyAndVisible();
    EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), lock);
    EXPECT_EQ(UIApplication::sharedApplication().windows().back(), lock);
    take();
    lock->setHidden(true);
    EXPECT_EQ(take(), (Calls{"lock.willDisappear", "lock.didDisappear"}));
    EXPECT_EQ(UIApplication::sharedApplication().keyWindow(), main);
}

TEST_F(UIViewControllerTest, StoryboardBuildsRegisteredScenesAndRefusesUnknownOnes) {
    UIStoryboard::registerScene("Test", "Scene", [] {
        auto controller = std::make_shared<UIViewController>();
        auto view = std::make_shared<UIView>();
        view->accessibilityIdentifier = "scene.view";
        controller->setSceneView(view);
        return controller;
    });
    auto storyboard = UIStoryboard::storyboardWithName("Test");
    auto controller = storyboard->instantiateViewControllerWithIdentifier("Scene");
    ASSERT_TRUE(controller);
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_EQ(controller->view()->accessibilityIdentifier, "scene.view");
    EXPECT_EQ(controller->storyboard()->name(), "Test");

    ConsoleCapture console;
    EXPECT_FALSE(storyboard->instantiateViewControllerWithIdentifier("Missing"));
    EXPECT_TRUE(console.contains("Storyboard Test has no scene Missing"));
}

} // namespace
