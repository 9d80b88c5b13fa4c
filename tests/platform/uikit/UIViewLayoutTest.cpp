#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

class JournalView : public UIView {
  public:
    JournalView(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}
    void layoutSubviews() override { journal_.push_back(name_ + ".layoutSubviews"); }

  private:
    std::string name_;
    Journal& journal_;
};

class LayoutController : public UIViewController {
  public:
    explicit LayoutController(Journal& journal) : journal_(journal) {}
    void loadView() override {
        setView(std::make_shared<JournalView>("view", journal_));
        inner = std::make_shared<JournalView>("inner", journal_);
        view()->addSubview(inner);
    }
    void viewWillLayoutSubviews() override { journal_.push_back("controller.viewWillLayoutSubviews"); }
    void viewDidLayoutSubviews() override { journal_.push_back("controller.viewDidLayoutSubviews"); }
    std::shared_ptr<JournalView> inner;

  private:
    Journal& journal_;
};

class UIViewLayoutTest : public testing::Test {
  protected:
    void SetUp() override { UIApplication::sharedApplication().reset(); }
    void TearDown() override { UIApplication::sharedApplication().reset(); }
    Journal take() { return std::exchange(journal, {}); }
    Journal journal;
};

TEST_F(UIViewLayoutTest, ABoundsChangeIsLaidOutAtTheEndOfTheTurnAroundItsController) {
    auto controller = std::make_shared<LayoutController>(journal);
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 390, 844));
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    RunLoop::main().runPending();
    EXPECT_EQ(take(), (Journal{"controller.viewWillLayoutSubviews", "view.layoutSubviews",
                               "controller.viewDidLayoutSubviews", "inner.layoutSubviews"}));
    RunLoop::main().runPending();
    EXPECT_TRUE(take().empty()) << "nothing changed, nothing is laid out";

    window->setFrame(CGRectMake(0, 0, 844, 390));
    controller->inner->setFrame(CGRectMake(10, 10, 0, 0)); // moved, same size: no layout of its own
    EXPECT_TRUE(journal.empty()) << "layout waits for the end of the turn";
    RunLoop::main().runPending();
    EXPECT_EQ(controller->view()->frame(), CGRectMake(0, 0, 844, 390)) << "the root view fills the window";
    EXPECT_EQ(take(), (Journal{"controller.viewWillLayoutSubviews", "view.layoutSubviews",
                               "controller.viewDidLayoutSubviews"}));
}

TEST_F(UIViewLayoutTest, NavigationSpansItsBarAndFillsItsContainerWithTheTopScreen) {
    auto top = std::make_shared<LayoutController>(journal);
    auto navigation =
        UINavigationController::initWithRootViewController(std::make_shared<UIViewController>());
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 390, 844));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    navigation->pushViewController(top, false);
    top->view()->setFrame(CGRectMake(0, 0, 100, 100));
    window->setFrame(CGRectMake(0, 0, 600, 800));
    UIApplication::sharedApplication().layoutWindows();
    EXPECT_EQ(top->view()->frame(), CGRectMake(0, 0, 600, 800));
    EXPECT_EQ(navigation->navigationBar()->frame().width(), 600);
}

} // namespace
