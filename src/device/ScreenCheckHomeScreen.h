#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

// The first screen of the screen check: buttons that push the detail, list and form screens.
class ScreenCheckHomeScreen : public UIViewController {
  public:
    void viewDidLoad() override;
};
