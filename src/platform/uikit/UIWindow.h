#pragma once

#include "platform/uikit/UIView.h"

#include <memory>

class UIViewController;
class UIWindowScene;

using UIWindowLevel = double;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

// A window: the root of a view tree with a root view controller, at a level (higher levels lie above).
// One window of the application is the key window; the terminal shows the key window's top screen.
//
// Show and hide a window with makeKeyAndVisible() / setHidden(); they bring its root controller on and
// off screen. Setting the root of a visible window replaces the screen (the old root disappears, the new
// one appears). Windows register with the application when first shown; the application holds them
// weakly, so whoever made a window keeps it.
class UIWindow : public UIView {
  public:
    explicit UIWindow(CGRect frame);

    UIWindowLevel windowLevel = UIWindowLevelNormal;
    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    bool isVisible() const { return !hidden; }
    void setHidden(bool hide);
    // The application's window scene once the window has been shown; none before.
    std::shared_ptr<UIWindowScene> windowScene() const;

    // The root controller's view fills the window.
    void layoutSubviews() override;

  private:
    void showRoot(bool animated);
    void hideRoot(bool animated);
    std::shared_ptr<UIViewController> root_;
};
