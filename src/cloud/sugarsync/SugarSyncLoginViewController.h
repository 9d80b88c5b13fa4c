#pragma once

#include "cloud/sugarsync/SugarSyncLoginWindow.h"
#include "cloud/sugarsync/ValidationDelegate.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"

#include <memory>

class SugarSyncClient;

// The older SugarSync sign-in screen: a user-name and a password field, each with a validating formatter
// (5 to 50 and 5 to 20 characters), a login button, an error line and Cancel. It signs in through the
// client it is given and reports through the completion it shares with the client's sign-in: 0 when it
// is closed without signing in, 2 once signed in. While it is the client's login window a failed sign-in
// shows its text on the error line instead. The completion comes once: after a sign-in, leaving the screen
// calls it no more. Main thread only.
class SugarSyncLoginViewController : public UIViewController,
                                     public ValidationDelegate,
                                     public SugarSyncLoginWindow {
  public:
    SugarSyncLoginViewController() : UIViewController("SugarSyncLoginViewController") {}
    ~SugarSyncLoginViewController() override { completionHandler = nullptr; }

    std::shared_ptr<UITextField> userNameField;
    std::shared_ptr<UITextField> passwordField;
    std::shared_ptr<UIButton> loginButton;
    std::shared_ptr<UITextField> error;
    std::weak_ptr<SugarSyncClient> client;
    CompletionHandler completionHandler;
    // Set once the completion was called; leaving the screen then calls it no more.
    bool completionCalled = false;

    void setClient(std::weak_ptr<SugarSyncClient> newClient) override { client = std::move(newClient); }
    void setCompletionHandler(CompletionHandler handler) override { completionHandler = std::move(handler); }
    void showLoginError(const std::string& text) override;
    bool isStartingSignIn() const override { return startingSignIn_; }

    void login();
    void cancel();
    void revalidate(const std::shared_ptr<void>& sender) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

  private:
    void finish(int result, std::optional<SugarSyncError> failure);

    bool startingSignIn_ = false;
};
