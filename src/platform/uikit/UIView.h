#pragma once

#include "platform/uikit/CALayer.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIGestureRecognizer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIViewController;
class UIWindow;

enum class UIViewContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, center };

// A node of the view tree. Headless: a view holds its properties and its subviews; nothing is drawn.
// Views are made with std::make_shared and live on the main thread.
//
// Protocol: a view has at most one superview; addSubview() moves a view from its old superview.
// setNeedsLayout()/setNeedsDisplay() only mark; layoutIfNeeded() runs the layout pass for what was marked,
// on this view and then below it: for each marked view, its view controller's viewWillLayoutSubviews()
// (when the view is a controller's main view), layoutSubviews(), then viewDidLayoutSubviews(); then
// drawRect(). A view is marked when it is made, when its size changes (its superview too), and when a
// subview is added to it. The application lays out every shown window at the end of each turn of the
// main run loop, and the device before it prints, so a change of bounds is laid out before anyone sees it.
class UIView : public UIAccessibility, public std::enable_shared_from_this<UIView> {
  public:
    explicit UIView(CGRect frame = CGRectZero);
    ~UIView() override = default;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame);
    // The view's own coordinates: origin 0, the frame's size.
    CGRect bounds() const { return CGRect{{0, 0}, frame_.size}; }
    CGPoint center() const { return CGPoint{frame_.midX(), frame_.midY()}; }
    void setCenter(CGPoint center);

    bool hidden = false;
    double alpha = 1;
    std::optional<UIColor> backgroundColor;
    std::optional<UIColor> tintColor;
    int tag = 0;
    bool userInteractionEnabled = true;
    bool clipsToBounds = false;
    UIViewContentMode contentMode = UIViewContentMode::scaleToFill;
    UIEdgeInsets safeAreaInsets;
    CALayer& layer() { return *layer_; }
    const CALayer& layer() const { return *layer_; }

    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, std::size_t index);
    void removeFromSuperview();
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    bool isDescendantOfView(const UIView& ancestor) const;
    // The first view with that tag, this one included, depth first.
    std::shared_ptr<UIView> viewWithTag(int tag);
    // The window this view is in, when it is in one.
    std::shared_ptr<UIWindow> window() const;
    // Hidden itself, transparent, or inside such a view.
    bool isHiddenOrHasHiddenAncestor() const;

    // A point of this view's coordinates in another view's (both in one tree); unchanged when the views
    // share no window or root.
    CGPoint convertPointToView(CGPoint point, const UIView& other) const;

    // Nothing moves on a terminal: the changes are made at once, then the completion hears true.
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    const std::function<void(bool finished)>& completion = {});

    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
        return recognizers_;
    }

    void setNeedsLayout() { needsLayout_ = true; }
    bool needsLayout() const { return needsLayout_; }
    void setNeedsDisplay() { needsDisplay_ = true; }
    void layoutIfNeeded();
    virtual void layoutSubviews() {}
    virtual void drawRect(CGRect) {}

    // Sent to the top-level views of a nib after it was built.
    virtual void awakeFromNib() {}
    // Called when the view was added to or removed from a superview.
    virtual void didMoveToSuperview() {}

  protected:
    // For views backed by a layer of their own kind (a layer that draws itself).
    UIView(CGRect frame, std::unique_ptr<CALayer> layer);

    template <class T> std::shared_ptr<T> sharedAs() {
        return std::static_pointer_cast<T>(shared_from_this());
    }

  private:
    friend class UIViewController;
    CGRect frame_;
    std::weak_ptr<UIViewController> viewController_; // the controller whose main view this is
    std::unique_ptr<CALayer> layer_;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers_;
    bool needsLayout_ = true;
    bool needsDisplay_ = true;
};
