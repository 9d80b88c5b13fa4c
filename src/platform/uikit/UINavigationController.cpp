#include "platform/uikit/UINavigationController.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>

UINavigationController::UINavigationController()
    : navigationBar_(
          std::make_shared<UINavigationBar>(CGRectMake(0, 0, UIScreen::mainScreen().bounds().width(), 44))) {}

std::shared_ptr<UINavigationController>
UINavigationController::initWithRootViewController(std::shared_ptr<UIViewController> root) {
    auto navigation = std::make_shared<UINavigationController>();
    if (root) navigation->setViewControllers({std::move(root)}, false);
    return navigation;
}

std::shared_ptr<UIViewController> UINavigationController::topViewController() const {
    const auto& stack = childViewControllers();
    return stack.empty() ? nullptr : stack.back();
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const {
    if (auto presented = presentedViewController()) return presented;
    return topViewController();
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::childViewControllersForAppearance() const {
    if (auto top = topViewController()) return {top};
    return {};
}

void UINavigationController::loadView() {
    UIViewController::loadView();
    viewIfLoaded()->addSubview(navigationBar_);
    showTopView();
}

void UINavigationController::viewWillLayoutSubviews() {
    auto container = viewIfLoaded();
    if (!container) return;
    const CGRect bounds = container->bounds();
    navigationBar_->setFrame(CGRectMake(0, 0, bounds.width(), navigationBar_->frame().height()));
    if (auto top = topViewController()) {
        if (auto view = top->viewIfLoaded(); view && view->superview() == container) view->setFrame(bounds);
    }
}

void UINavigationController::showTopView() {
    auto container = viewIfLoaded();
    if (!container) return;
    for (const auto& controller : childViewControllers()) {
        if (auto view = controller->viewIfLoaded(); view && view->superview() == container)
            view->removeFromSuperview();
    }
    if (auto top = topViewController()) container->insertSubviewAtIndex(top->view(), 0);
}

void UINavigationController::replaceStack(std::vector<std::shared_ptr<UIViewController>> controllers,
                                          bool animated) {
    ASSERT_MAIN_THREAD();
    auto keep = shared_from_this();
    auto oldTop = topViewController();
    auto newTop = controllers.empty() ? nullptr : controllers.back();
    const bool onScreen = isOnScreen();
    const bool topChanges = oldTop != newTop;
    const auto oldStack = childViewControllers();
    // The new stack's screens are children, in order, before the arriving one loads and appears (its
    // viewDidLoad and viewWillAppear set up its bars through its navigation controller); the leaving ones
    // stay children until their viewWillDisappear has run.
    for (const auto& controller : controllers)
        addChildViewController(controller);
    if (onScreen && topChanges) {
        if (oldTop) oldTop->beginAppearanceTransition(false, animated);
        if (newTop) newTop->beginAppearanceTransition(true, animated);
    }
    for (const auto& controller : oldStack) {
        if (std::find(controllers.begin(), controllers.end(), controller) == controllers.end())
            controller->removeFromParentViewController();
    }
    if (oldTop && topChanges) {
        if (auto view = oldTop->viewIfLoaded(); view && view->superview() == viewIfLoaded())
            view->removeFromSuperview();
    }
    showTopView();
    if (onScreen && topChanges) {
        if (oldTop) oldTop->endAppearanceTransition();
        if (newTop) newTop->endAppearanceTransition();
    }
    for (const auto& controller : controllers) {
        if (std::find(oldStack.begin(), oldStack.end(), controller) == oldStack.end())
            controller->didMoveToParentViewController(keep);
    }
}

void UINavigationController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                bool animated) {
    replaceStack(std::move(controllers), animated);
}

void UINavigationController::pushViewController(const std::shared_ptr<UIViewController>& controller,
                                                bool animated) {
    if (!controller) return;
    if (controller->parentViewController() || controller->presentingViewController()) {
        consoleLog("Pushing " + controller->className() +
                   " that is already shown elsewhere is not supported");
        return;
    }
    auto stack = childViewControllers();
    stack.push_back(controller);
    replaceStack(std::move(stack), animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
    auto stack = childViewControllers();
    if (stack.size() < 2) return nullptr;
    auto popped = stack.back();
    stack.pop_back();
    replaceStack(std::move(stack), animated);
    return popped;
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::popToRootViewControllerAnimated(bool animated) {
    auto stack = childViewControllers();
    if (stack.empty()) return {};
    return popToViewController(stack.front(), animated);
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::popToViewController(const std::shared_ptr<UIViewController>& controller,
                                            bool animated) {
    auto stack = childViewControllers();
    auto found = std::find(stack.begin(), stack.end(), controller);
    if (found == stack.end()) return {};
    std::vector<std::shared_ptr<UIViewController>> popped(found + 1, stack.end());
    stack.erase(found + 1, stack.end());
    replaceStack(std::move(stack), animated);
    return popped;
}
