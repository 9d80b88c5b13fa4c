#include "platform/uikit/UIWindow.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"

UIWindow::UIWindow(CGRect frame) : UIView(frame) {
    hidden = true;
}

void UIWindow::showRoot(bool animated) {
    if (!root_) return;
    root_->beginAppearanceTransition(true, animated);
    auto view = root_->view();
    view->setFrame(bounds());
    insertSubviewAtIndex(view, 0);
    root_->endAppearanceTransition();
}

void UIWindow::hideRoot(bool animated) {
    if (!root_) return;
    root_->beginAppearanceTransition(false, animated);
    root_->endAppearanceTransition();
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller) {
    ASSERT_MAIN_THREAD();
    if (controller == root_) return;
    auto old = root_;
    if (!hidden && old) {
        old->beginAppearanceTransition(false, false);
        if (auto view = old->viewIfLoaded()) view->removeFromSuperview();
        old->endAppearanceTransition();
    } else if (old) {
        if (auto view = old->viewIfLoaded()) view->removeFromSuperview();
    }
    root_ = std::move(controller);
    if (!hidden) showRoot(false);
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    makeKeyWindow();
}

void UIWindow::makeKeyWindow() {
    UIApplication::sharedApplication().registerWindow(sharedAs<UIWindow>());
    UIApplication::sharedApplication().setKeyWindow(sharedAs<UIWindow>());
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::sharedApplication().keyWindow().get() == this;
}

void UIWindow::setHidden(bool hide) {
    ASSERT_MAIN_THREAD();
    if (hide == hidden) return;
    hidden = hide;
    if (hide) {
        hideRoot(false);
        UIApplication::sharedApplication().windowDidHide(*this);
    } else {
        UIApplication::sharedApplication().registerWindow(sharedAs<UIWindow>());
        showRoot(false);
    }
}

std::shared_ptr<UIWindowScene> UIWindow::windowScene() const {
    for (const auto& scene : UIApplication::sharedApplication().connectedScenes()) {
        auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene);
        if (!windowScene) continue;
        for (const auto& window : UIApplication::sharedApplication().registeredWindows())
            if (window.get() == this) return windowScene;
    }
    return nullptr;
}

void UIWindow::layoutSubviews() {
    if (!root_) return;
    if (auto view = root_->viewIfLoaded(); view && view->superview().get() == this) view->setFrame(bounds());
}
