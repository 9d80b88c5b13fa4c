#include "platform/uikit/UIViewController.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

std::shared_ptr<UIView> UIViewController::view() {
    ASSERT_MAIN_THREAD();
    if (!viewLoaded_) {
        viewLoaded_ = true;
        loadView();
        if (!view_) view_ = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
        view_->viewController_ = weak_from_this();
        viewDidLoad();
    }
    return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    if (view_ && view_ != view) view_->viewController_.reset();
    view_ = std::move(view);
    if (view_) view_->viewController_ = weak_from_this();
}

void UIViewController::loadView() {
    if (sceneView_) {
        view_ = std::move(sceneView_);
        return;
    }
    if (!nibName.empty()) {
        if (auto nib = UINib::nibWithNibName(nibName)) {
            auto objects = nib->instantiateWithOwner(this);
            if (!objects.empty()) view_ = objects.front();
        }
    }
    if (!view_) view_ = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    ASSERT_MAIN_THREAD();
    auto keep = shared_from_this();
    if (isAppearing) {
        if (appearance_ == Appearance::appearing || appearance_ == Appearance::appeared) return;
        view();
        appearance_ = Appearance::appearing;
        appearanceAnimated_ = animated;
        viewWillAppear(animated);
    } else {
        if (appearance_ == Appearance::disappearing || appearance_ == Appearance::disappeared) return;
        appearance_ = Appearance::disappearing;
        appearanceAnimated_ = animated;
        viewWillDisappear(animated);
    }
    for (const auto& child : childViewControllersForAppearance())
        child->beginAppearanceTransition(isAppearing, animated);
}

void UIViewController::endAppearanceTransition() {
    auto keep = shared_from_this();
    if (appearance_ == Appearance::appearing) {
        appearance_ = Appearance::appeared;
        viewDidAppear(appearanceAnimated_);
    } else if (appearance_ == Appearance::disappearing) {
        appearance_ = Appearance::disappeared;
        viewDidDisappear(appearanceAnimated_);
    } else {
        return;
    }
    for (const auto& child : childViewControllersForAppearance())
        child->endAppearanceTransition();
}

void UIViewController::setTitle(const std::string& title) {
    title_ = title;
    navigationItem_.title = title;
}

void UIViewController::setEditing(bool editing, bool /*animated*/) {
    editing_ = editing;
}

void UIViewController::addChildViewController(const std::shared_ptr<UIViewController>& child) {
    if (!child || child.get() == this) return;
    child->removeFromParentViewController();
    children_.push_back(child);
    child->parent_ = weak_from_this();
}

void UIViewController::removeFromParentViewController() {
    auto parent = parent_.lock();
    if (!parent) return;
    auto keep = shared_from_this();
    auto& siblings = parent->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    parent_.reset();
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (auto ancestor = parent_.lock(); ancestor; ancestor = ancestor->parent_.lock()) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(ancestor)) return navigation;
    }
    return nullptr;
}

std::shared_ptr<UIPopoverPresentationController> UIViewController::popoverPresentationController() {
    if (!presentsAsPopover()) return nullptr;
    if (!popover_) popover_ = std::make_shared<UIPopoverPresentationController>();
    return popover_;
}

std::shared_ptr<UISheetPresentationController> UIViewController::sheetPresentationController() {
    if (modalPresentationStyle != UIModalPresentationStyle::pageSheet &&
        modalPresentationStyle != UIModalPresentationStyle::formSheet)
        return nullptr;
    if (!sheet_) sheet_ = std::make_shared<UISheetPresentationController>();
    return sheet_;
}

UIViewController* UIViewController::presentationHost() {
    UIViewController* host = this;
    while (auto parent = host->parent_.lock())
        host = parent.get();
    return host;
}

const UIViewController* UIViewController::presentationHost() const {
    return const_cast<UIViewController*>(this)->presentationHost();
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    return presentationHost()->presented_;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    return presentationHost()->presenting_.lock();
}

bool UIViewController::coversPresenter() const {
    return modalPresentationStyle == UIModalPresentationStyle::fullScreen ||
           modalPresentationStyle == UIModalPresentationStyle::currentContext;
}

std::string UIViewController::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : mangled;
    std::free(readable);
    return name;
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller,
                                             bool animated, std::function<void()> completion) {
    ASSERT_MAIN_THREAD();
    if (!controller) return;
    UIViewController* host = presentationHost();
    if (host->presented_) {
        consoleLog("Attempt to present " + controller->className() + " on " + host->className() +
                   " which is already presenting " + host->presented_->className());
        return;
    }
    if (controller->presentingViewController() || controller->parent_.lock()) {
        consoleLog("Attempt to present " + controller->className() +
                   " which is already presented or contained");
        return;
    }
    auto keepHost = host->shared_from_this();
    host->presented_ = controller;
    controller->presenting_ = host->weak_from_this();

    const bool hostOnScreen = host->isOnScreen();
    const bool covers = controller->coversPresenter();
    if (hostOnScreen) {
        controller->beginAppearanceTransition(true, animated);
        if (covers) host->beginAppearanceTransition(false, animated);
    }
    if (auto hostView = host->viewIfLoaded()) {
        if (auto window = hostView->window()) {
            window->addSubview(controller->view());
            // A sheet with a height of its own rests at the bottom of the window.
            if (controller->sheet_ && !controller->sheet_->detents.empty()) {
                const CGRect bounds = window->bounds();
                const CGFloat height =
                    std::min(controller->sheet_->detents.front().height, bounds.size.height);
                controller->view()->setFrame(
                    CGRect{{bounds.origin.x, bounds.origin.y + bounds.size.height - height},
                           {bounds.size.width, height}});
            }
        }
    }
    if (hostOnScreen) {
        controller->endAppearanceTransition();
        if (covers) host->endAppearanceTransition();
    }
    if (completion) completion();
}

void UIViewController::dismissPresentedFrom(bool animated) {
    auto keep = shared_from_this();
    auto presented = presented_;
    if (!presented) return;
    // Whatever the presented controller presents goes first.
    presented->presentationHost()->dismissPresentedFrom(animated);

    const bool onScreen = presented->isOnScreen();
    const bool covers = presented->coversPresenter();
    if (onScreen) {
        presented->beginAppearanceTransition(false, animated);
        if (covers) beginAppearanceTransition(true, animated);
    }
    if (auto presentedView = presented->viewIfLoaded()) presentedView->removeFromSuperview();
    presented_.reset();
    presented->presenting_.reset();
    if (onScreen) {
        presented->endAppearanceTransition();
        if (covers) endAppearanceTransition();
    }
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion) {
    ASSERT_MAIN_THREAD();
    auto keep = shared_from_this();
    UIViewController* host = presentationHost();
    if (host->presented_) {
        host->dismissPresentedFrom(animated);
    } else if (auto presenter = host->presenting_.lock()) {
        presenter->presentationHost()->dismissPresentedFrom(animated);
    }
    if (completion) completion();
}
