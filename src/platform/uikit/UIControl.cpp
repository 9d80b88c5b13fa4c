#include "platform/uikit/UIControl.h"

#include "platform/foundation/RunLoop.h"

#include <algorithm>

UIControlState UIControl::state() const {
    UIControlState current = UIControlStateNormal;
    if (!enabled) current |= UIControlStateDisabled;
    if (selected) current |= UIControlStateSelected;
    if (highlighted) current |= UIControlStateHighlighted;
    return current;
}

void UIControl::addTarget(std::weak_ptr<void> target, const void* targetIdentity, std::string actionName,
                          UIControlEvents events, Action action) {
    const bool hasTarget = !target.expired();
    registrations_.push_back(
        Registration{std::move(target), hasTarget, targetIdentity, std::move(actionName), events, std::move(action)});
}

void UIControl::removeTarget(const void* targetIdentity, UIControlEvents events) {
    for (auto& registration : registrations_) {
        if (targetIdentity == nullptr || registration.identity == targetIdentity) registration.events &= ~events;
    }
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [](const Registration& registration) { return registration.events == 0; }),
                         registrations_.end());
}

std::vector<std::string> UIControl::actionsForTarget(const void* targetIdentity, UIControlEvents event) const {
    std::vector<std::string> names;
    for (const auto& registration : registrations_) {
        if (registration.identity == targetIdentity && (registration.events & event) != 0)
            names.push_back(registration.actionName);
    }
    return names;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
    ASSERT_MAIN_THREAD();
    const auto registrations = registrations_; // an action may add or remove targets
    auto keep = shared_from_this();
    for (const auto& registration : registrations) {
        if ((registration.events & events) == 0) continue;
        if (registration.hasTarget && registration.target.expired()) continue;
        if (registration.action) registration.action(*this);
    }
}
