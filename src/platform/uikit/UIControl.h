#pragma once

#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using UIControlEvents = unsigned;
inline constexpr UIControlEvents UIControlEventTouchDown = 1u << 0;
inline constexpr UIControlEvents UIControlEventTouchUpInside = 1u << 6;
inline constexpr UIControlEvents UIControlEventValueChanged = 1u << 12;
inline constexpr UIControlEvents UIControlEventPrimaryActionTriggered = 1u << 13;
inline constexpr UIControlEvents UIControlEventEditingDidBegin = 1u << 16;
inline constexpr UIControlEvents UIControlEventEditingChanged = 1u << 17;
inline constexpr UIControlEvents UIControlEventEditingDidEnd = 1u << 18;
inline constexpr UIControlEvents UIControlEventEditingDidEndOnExit = 1u << 19;

using UIControlState = unsigned;
inline constexpr UIControlState UIControlStateNormal = 0;
inline constexpr UIControlState UIControlStateHighlighted = 1u << 0;
inline constexpr UIControlState UIControlStateDisabled = 1u << 1;
inline constexpr UIControlState UIControlStateSelected = 1u << 2;

// A view that sends actions to targets when events happen to it (target-action).
//
// A registration keeps its target weakly and the action's selector-style name ("goToRecording:"), so a
// screen can ask which actions a control sends to it. An action whose target is gone is skipped.
// sendActionsForControlEvents() runs the matching actions in registration order, on the main thread.
class UIControl : public UIView {
  public:
    using Action = std::function<void(UIControl& sender)>;
    using UIView::UIView;

    bool enabled = true;
    bool selected = false;
    bool highlighted = false;
    UIControlState state() const;

    // target may be empty (the action then always runs); action receives the sender.
    void addTarget(std::weak_ptr<void> target, const void* targetIdentity, std::string actionName,
                   UIControlEvents events, Action action);
    // A member function of the target as the action, taking the sender (std::shared_ptr<UIControl>) or
    // nothing.
    template <class Target, class Method>
    void addTarget(const std::shared_ptr<Target>& target, Method method, std::string actionName,
                   UIControlEvents events) {
        std::weak_ptr<Target> weak = target;
        addTarget(std::weak_ptr<void>(target), identityOf(target.get()), std::move(actionName), events,
                  [weak, method](UIControl& sender) {
                      auto strong = weak.lock();
                      if (!strong) return;
                      if constexpr (std::is_invocable_v<Method, Target&, std::shared_ptr<UIControl>>)
                          std::invoke(method, *strong, std::static_pointer_cast<UIControl>(sender.shared_from_this()));
                      else
                          std::invoke(method, *strong);
                  });
    }
    // Removes the registrations of target (every target when nullptr) for the events.
    void removeTarget(const void* targetIdentity, UIControlEvents events);

    // The selector-style names of the actions this control sends to the target for the event.
    std::vector<std::string> actionsForTarget(const void* targetIdentity, UIControlEvents event) const;
    template <class Target> std::vector<std::string> actionsForTarget(const Target* target, UIControlEvents event) const {
        return actionsForTarget(identityOf(target), event);
    }
    void sendActionsForControlEvents(UIControlEvents events);

    // The object address a target is known by, whatever base class pointer it is given through.
    template <class Target> static const void* identityOf(const Target* target) {
        if constexpr (std::is_polymorphic_v<Target>)
            return dynamic_cast<const void*>(target);
        else
            return target;
    }

  private:
    struct Registration {
        std::weak_ptr<void> target;
        bool hasTarget = false;
        const void* identity = nullptr;
        std::string actionName;
        UIControlEvents events = 0;
        Action action;
    };
    std::vector<Registration> registrations_;
};
