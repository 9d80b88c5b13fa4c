#pragma once

#include "platform/uikit/UIContextualAction.h"

#include <memory>
#include <vector>

// The actions a swipe on a row shows, first one outermost.
class UISwipeActionsConfiguration {
  public:
    explicit UISwipeActionsConfiguration(std::vector<std::shared_ptr<UIContextualAction>> actions)
        : actions(std::move(actions)) {}
    static std::shared_ptr<UISwipeActionsConfiguration> configurationWithActions(
        std::vector<std::shared_ptr<UIContextualAction>> actions) {
        return std::make_shared<UISwipeActionsConfiguration>(std::move(actions));
    }
    std::vector<std::shared_ptr<UIContextualAction>> actions;
    bool performsFirstActionWithFullSwipe = true;
};
