#pragma once

#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class UIAlertControllerStyle { actionSheet, alert };

// An alert or an action sheet, presented like any controller. Text fields only in the alert style.
// On a tablet an action sheet is shown as a popover (popoverPresentationController() then exists).
//
// Choosing an action (selectAction, what a tap on its button does): nothing when the action is disabled;
// otherwise the alert is dismissed first and then the action's handler runs, once.
class UIAlertController : public UIViewController {
  public:
    UIAlertController(std::optional<std::string> title, std::optional<std::string> message, UIAlertControllerStyle style)
        : alertTitle(std::move(title)), message(std::move(message)), preferredStyle_(style) {}
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(std::optional<std::string> title,
                                                                       std::optional<std::string> message,
                                                                       UIAlertControllerStyle style) {
        return std::make_shared<UIAlertController>(std::move(title), std::move(message), style);
    }

    std::optional<std::string> alertTitle;
    std::optional<std::string> message;
    UIAlertControllerStyle preferredStyle() const { return preferredStyle_; }

    void addAction(std::shared_ptr<UIAlertAction> action) { actions_.push_back(std::move(action)); }
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
    std::shared_ptr<UIAlertAction> preferredAction;
    // The first action with that title; none when there is none.
    std::shared_ptr<UIAlertAction> actionTitled(const std::string& title) const;

    void addTextFieldWithConfigurationHandler(const std::function<void(UITextField&)>& configure);
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return textFields_; }

    void selectAction(const std::shared_ptr<UIAlertAction>& action);

  protected:
    bool presentsAsPopover() const override;

  private:
    UIAlertControllerStyle preferredStyle_;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    std::vector<std::shared_ptr<UITextField>> textFields_;
};
