#pragma once

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>

// The second screen of the screen check: a name field and a button that asks, in a two-button alert,
// whether to keep the name; the answer shows in a label.
class ScreenCheckDetailScreen : public UIViewController {
  public:
    void viewDidLoad() override;

  private:
    void ask();
    std::shared_ptr<UITextField> name_;
    std::shared_ptr<UILabel> answer_;
};
