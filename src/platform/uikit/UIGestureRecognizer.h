#pragma once

#include <functional>
#include <memory>

class UIView;

// A gesture recogniser attached to a view; the terminal has no gestures, so it only keeps its switch and
// runs its action when something recognises the gesture for it.
class UIGestureRecognizer {
  public:
    using Action = std::function<void(UIGestureRecognizer&)>;
    explicit UIGestureRecognizer(Action action = {}) : action_(std::move(action)) {}
    virtual ~UIGestureRecognizer() = default;

    bool enabled = true;
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    // Runs the action when enabled.
    void recognize() {
        if (enabled && action_) action_(*this);
    }

  private:
    friend class UIView;
    Action action_;
    std::weak_ptr<UIView> view_;
};
