#include "platform/uikit/UIMenu.h"

std::vector<std::shared_ptr<UIAction>> UIMenu::visibleActions() const {
    std::vector<std::shared_ptr<UIAction>> actions;
    for (const auto& child : children) {
        if (auto action = std::dynamic_pointer_cast<UIAction>(child)) {
            if ((action->attributes & UIMenuElementAttributesHidden) == 0) actions.push_back(action);
        } else if (auto menu = std::dynamic_pointer_cast<UIMenu>(child)) {
            auto inner = menu->visibleActions();
            actions.insert(actions.end(), inner.begin(), inner.end());
        }
    }
    return actions;
}

std::shared_ptr<UIAction> UIMenu::actionTitled(const std::string& wanted) const {
    for (const auto& action : visibleActions()) {
        if (action->title == wanted) return action;
    }
    return nullptr;
}
