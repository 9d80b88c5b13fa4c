#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

#include <memory>

// The older Box road's first screen: "OAuth Accounts" opens the list of OAuth 2 accounts, "AppUser Accounts"
// the list of app-user accounts. Show it inside a navigation controller (the device's `box-accounts`).
class BOXAuthenticationPickerViewController : public UIViewController {
  public:
    BOXAuthenticationPickerViewController() : UIViewController("BOXAuthenticationPickerViewController") {}

    std::shared_ptr<UIButton> oauthButton;
    std::shared_ptr<UIButton> appUsersButton;

    void viewDidLoad() override;
    // Pushes the account list of the button's kind.
    void buttonPressed(const std::shared_ptr<UIControl>& sender);
};
