#pragma once

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

// A stack of screens with a navigation bar; the top one is on screen.
//
// push/pop/set change the stack at once. While the navigation controller is on screen, the leaving top
// gets viewWillDisappear/viewDidDisappear and the new top viewWillAppear/viewDidAppear (after loading
// its view); while it is off screen only the stack changes and the top appears with it later. Pushing a
// controller that is already in a stack writes a console line and does nothing; popping the root does
// nothing and returns none.
class UINavigationController : public UIViewController {
  public:
    UINavigationController();
    static std::shared_ptr<UINavigationController>
    initWithRootViewController(std::shared_ptr<UIViewController> root);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const {
        return childViewControllers();
    }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<std::shared_ptr<UIViewController>>
    popToViewController(const std::shared_ptr<UIViewController>& controller, bool animated);
    std::shared_ptr<UIViewController> topViewController() const;
    // The top controller, or what it (or this) presents.
    std::shared_ptr<UIViewController> visibleViewController() const;

    const std::shared_ptr<UINavigationBar>& navigationBar() const { return navigationBar_; }
    bool isNavigationBarHidden() const { return navigationBar_->hidden; }
    void setNavigationBarHidden(bool hidden, bool /*animated*/ = false) { navigationBar_->hidden = hidden; }
    // The toolbar at the bottom shows the top screen's toolbarItems; hidden until a screen shows it.
    bool isToolbarHidden() const { return toolbarHidden_; }
    void setToolbarHidden(bool hidden, bool /*animated*/ = false) { toolbarHidden_ = hidden; }

    void loadView() override;
    // The bar spans the width at the top; the top controller's view fills the container.
    void viewWillLayoutSubviews() override;

  protected:
    std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;

  private:
    // Replaces the stack; runs the appearance calls when the top changes while on screen.
    void replaceStack(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);
    void showTopView();

    std::shared_ptr<UINavigationBar> navigationBar_;
    bool toolbarHidden_ = true;
};
