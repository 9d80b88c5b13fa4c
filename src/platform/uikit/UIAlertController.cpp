#include "platform/uikit/UIAlertController.h"

#include "platform/uikit/UIDevice.h"

std::shared_ptr<UIAlertAction> UIAlertController::actionTitled(const std::string& title) const {
    for (const auto& action : actions_) {
        if (action->title == title) return action;
    }
    return nullptr;
}

void UIAlertController::addTextFieldWithConfigurationHandler(const std::function<void(UITextField&)>& configure) {
    auto field = std::make_shared<UITextField>();
    if (configure) configure(*field);
    textFields_.push_back(std::move(field));
}

void UIAlertController::selectAction(const std::shared_ptr<UIAlertAction>& action) {
    if (!action || !action->enabled) return;
    auto keep = shared_from_this();
    auto keepAction = action;
    if (presentingViewController()) dismissViewControllerAnimated(true);
    keepAction->runHandler();
}

bool UIAlertController::presentsAsPopover() const {
    return preferredStyle_ == UIAlertControllerStyle::actionSheet &&
           UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::pad;
}
