#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

// The first screen of the screen check: one button that pushes the detail screen.
class ScreenCheckHomeScreen : public UIViewController {
  public:
    void viewDidLoad() override;

  private:
    void openDetail();
};
