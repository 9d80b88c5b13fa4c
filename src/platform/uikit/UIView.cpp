#include "platform/uikit/UIView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <utility>

UIView::UIView(CGRect frame) : UIView(frame, std::make_unique<CALayer>()) {}

UIView::UIView(CGRect frame, std::unique_ptr<CALayer> layer) : frame_(frame), layer_(std::move(layer)) {
    layer_->frame = frame;
}

void UIView::setFrame(CGRect frame) {
    if (frame.size != frame_.size) {
        needsLayout_ = true;
        if (auto parent = superview()) parent->setNeedsLayout();
    }
    frame_ = frame;
    layer_->frame = frame;
}

void UIView::setCenter(CGPoint center) {
    setFrame(CGRect{{center.x - frame_.size.width / 2, center.y - frame_.size.height / 2}, frame_.size});
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    insertSubviewAtIndex(view, subviews_.size());
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, std::size_t index) {
    ASSERT_MAIN_THREAD();
    if (!view || view.get() == this) return;
    auto keep = view; // removing it from its old superview must not end it
    if (view->superview().get() == this) {
        auto found = std::find(subviews_.begin(), subviews_.end(), view);
        if (static_cast<std::size_t>(found - subviews_.begin()) < index) --index;
    }
    view->removeFromSuperview();
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = weak_from_this();
    needsLayout_ = true;
    view->needsLayout_ = true;
    view->didMoveToSuperview();
}

void UIView::removeFromSuperview() {
    auto parent = superview_.lock();
    if (!parent) return;
    auto& siblings = parent->subviews_;
    auto keep = shared_from_this();
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    superview_.reset();
    didMoveToSuperview();
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    auto found = std::find(subviews_.begin(), subviews_.end(), view);
    if (found == subviews_.end()) return;
    subviews_.erase(found);
    subviews_.push_back(view);
}

bool UIView::isDescendantOfView(const UIView& ancestor) const {
    for (const UIView* view = this; view; view = view->superview_.lock().get()) {
        if (view == &ancestor) return true;
    }
    return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(int wanted) {
    if (tag == wanted) return shared_from_this();
    for (const auto& subview : subviews_) {
        if (auto found = subview->viewWithTag(wanted)) return found;
    }
    return nullptr;
}

std::shared_ptr<UIWindow> UIView::window() const {
    auto view = std::const_pointer_cast<UIView>(shared_from_this());
    while (view) {
        if (auto window = std::dynamic_pointer_cast<UIWindow>(view)) return window;
        view = view->superview();
    }
    return nullptr;
}

bool UIView::isHiddenOrHasHiddenAncestor() const {
    for (auto view = std::const_pointer_cast<UIView>(shared_from_this()); view; view = view->superview()) {
        if (view->hidden || view->alpha <= 0) return true;
    }
    return false;
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    recognizer->view_ = weak_from_this();
    recognizers_.push_back(recognizer);
}

void UIView::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        auto keep = weak_from_this().lock(); // the controller may let go of its view while it lays out
        auto controller = viewController_.lock();
        if (controller) controller->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller) controller->viewDidLayoutSubviews();
    }
    if (needsDisplay_) {
        needsDisplay_ = false;
        drawRect(bounds());
    }
    const auto children = subviews_; // layout may change the tree
    for (const auto& subview : children)
        subview->layoutIfNeeded();
}

namespace {
// The view's origin in the coordinates of the root of its tree, and that root.
std::pair<CGPoint, const UIView*> originInRoot(const UIView& view) {
    CGPoint origin{0, 0};
    const UIView* current = &view;
    while (true) {
        origin.x += current->frame().minX();
        origin.y += current->frame().minY();
        auto parent = current->superview();
        if (!parent) return {origin, current};
        current = parent.get();
    }
}
} // namespace

CGPoint UIView::convertPointToView(CGPoint point, const UIView& other) const {
    const auto [mine, myRoot] = originInRoot(*this);
    const auto [theirs, theirRoot] = originInRoot(other);
    if (myRoot != theirRoot) return point;
    return CGPoint{point.x + mine.x - theirs.x, point.y + mine.y - theirs.y};
}

void UIView::animateWithDuration(double /*duration*/, const std::function<void()>& animations,
                                 const std::function<void(bool finished)>& completion) {
    if (animations) animations();
    if (completion) completion(true);
}
