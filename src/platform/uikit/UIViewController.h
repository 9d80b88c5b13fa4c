#pragma once

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIPopoverPresentationController.h"
#include "platform/uikit/UISheetPresentationController.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UINavigationController;
class UIStoryboard;

enum class UIModalPresentationStyle {
    automatic,
    fullScreen,
    pageSheet,
    formSheet,
    currentContext,
    overFullScreen,
    overCurrentContext,
    popover
};
enum class UIModalTransitionStyle { coverVertical, flipHorizontal, crossDissolve };

// A screen: owns its view (loaded on first use), has a title and a navigation item, may contain child
// controllers and may present one controller modally. Main thread only. Held by std::shared_ptr (make
// them with std::make_shared); the parent and the presenting controller are held weakly.
//
// Life cycle, in the order it runs:
//   view() (first use) -> loadView() -> viewDidLoad()            once
//   viewWillAppear(animated) -> viewDidAppear(animated)          each time it comes on screen
//   viewWillDisappear(animated) -> viewDidDisappear(animated)    each time it leaves the screen
// A controller comes on screen when it becomes the root of a visible window, the top of a navigation
// controller that is on screen, or is presented; it leaves when it is replaced, popped, covered by a
// full-screen presentation or dismissed. Appearance calls never repeat: a will/did pair runs only when
// the controller's state really changes. Transitions are immediate; "animated" is passed through.
//
// Presentation: presentViewController() is served by the top-most ancestor (parent chain) of the
// receiver, which keeps the presented controller; presenting while that ancestor already presents
// something writes one console line and does nothing (the completion is not called).
// dismissViewControllerAnimated() on a presenter dismisses what it presents (and everything above);
// on a presented controller (or one inside it) it asks its presenter to do so. Completions run after
// the transition, before the call returns.
class UIViewController : public std::enable_shared_from_this<UIViewController> {
  public:
    UIViewController() = default;
    explicit UIViewController(std::string nibName) : nibName(std::move(nibName)) {}
    virtual ~UIViewController() = default;
    UIViewController(const UIViewController&) = delete;
    UIViewController& operator=(const UIViewController&) = delete;

    // -- view --
    std::shared_ptr<UIView> view();
    std::shared_ptr<UIView> viewIfLoaded() const { return view_; }
    bool isViewLoaded() const { return viewLoaded_; }
    void loadViewIfNeeded() { view(); }
    // The view a storyboard scene was built with; loadView() takes it. Call before the view loads.
    void setSceneView(std::shared_ptr<UIView> view) { sceneView_ = std::move(view); }
    // The nib the default loadView() builds the view from, with this controller as owner; "" for none.
    std::string nibName;
    // Default: the scene view, else the nib's first view, else a plain view of the screen's size.
    virtual void loadView();
    // For loadView() overrides.
    void setView(std::shared_ptr<UIView> view);

    virtual void viewDidLoad() {}
    // Around the layout of the view (see UIView): before its layoutSubviews() and after it.
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void viewWillAppear(bool /*animated*/) {}
    virtual void viewDidAppear(bool /*animated*/) {}
    virtual void viewWillDisappear(bool /*animated*/) {}
    virtual void viewDidDisappear(bool /*animated*/) {}

    // Appearance transitions, as containers drive them. begin(true) loads the view and runs
    // viewWillAppear; end runs the matching did-call. Children for appearance get the same calls.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();
    bool isOnScreen() const {
        return appearance_ == Appearance::appeared || appearance_ == Appearance::appearing;
    }

    // -- title, navigation, editing --
    const std::string& title() const { return title_; }
    // Also the navigation item's title.
    void setTitle(const std::string& title);
    UINavigationItem& navigationItem() { return navigationItem_; }
    // The items of the navigation controller's toolbar while this screen is its top, left to right.
    std::vector<std::shared_ptr<UIBarButtonItem>> toolbarItems;
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated);
    // The storyboard the controller was made from, when it was.
    std::shared_ptr<UIStoryboard> storyboard() const { return storyboard_; }
    void setStoryboard(std::shared_ptr<UIStoryboard> storyboard) { storyboard_ = std::move(storyboard); }

    // -- containment --
    std::shared_ptr<UIViewController> parentViewController() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const { return children_; }
    void addChildViewController(const std::shared_ptr<UIViewController>& child);
    void removeFromParentViewController();
    virtual void didMoveToParentViewController(const std::shared_ptr<UIViewController>& /*parent*/) {}
    // The nearest navigation controller among the ancestors.
    std::shared_ptr<UINavigationController> navigationController() const;

    // -- presentation --
    UIModalPresentationStyle modalPresentationStyle = UIModalPresentationStyle::automatic;
    UIModalTransitionStyle modalTransitionStyle = UIModalTransitionStyle::coverVertical;
    bool modalInPresentation = false;
    bool definesPresentationContext = false;
    CGSize preferredContentSize;
    // Made on first use while the controller is shown as a popover; none otherwise.
    std::shared_ptr<UIPopoverPresentationController> popoverPresentationController();
    // Made on first use for a page or form sheet; none for other styles.
    std::shared_ptr<UISheetPresentationController> sheetPresentationController();
    std::shared_ptr<UIViewController> presentedViewController() const;
    std::shared_ptr<UIViewController> presentingViewController() const;
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});

    // A readable name for console lines: the class name.
    std::string className() const;

  protected:
    template <class T> std::shared_ptr<T> sharedAs() {
        return std::dynamic_pointer_cast<T>(shared_from_this());
    }
    template <class T> std::weak_ptr<T> weakAs() { return sharedAs<T>(); }
    // The children that appear and disappear with this controller (containers narrow it).
    virtual std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const {
        return children_;
    }
    // Whether this controller is shown as a popover when presented.
    virtual bool presentsAsPopover() const {
        return modalPresentationStyle == UIModalPresentationStyle::popover;
    }

  private:
    enum class Appearance { disappeared, appearing, appeared, disappearing };
    UIViewController* presentationHost();
    const UIViewController* presentationHost() const;
    bool coversPresenter() const;
    void dismissPresentedFrom(bool animated);

    std::shared_ptr<UIView> view_;
    std::shared_ptr<UIView> sceneView_;
    bool viewLoaded_ = false;
    Appearance appearance_ = Appearance::disappeared;
    bool appearanceAnimated_ = false;
    std::string title_;
    UINavigationItem navigationItem_;
    bool editing_ = false;
    std::shared_ptr<UIStoryboard> storyboard_;
    std::weak_ptr<UIViewController> parent_;
    std::vector<std::shared_ptr<UIViewController>> children_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
    std::shared_ptr<UIPopoverPresentationController> popover_;
    std::shared_ptr<UISheetPresentationController> sheet_;
};
