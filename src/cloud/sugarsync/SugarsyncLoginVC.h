#pragma once

#include "platform/uikit/IndexPath.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextFieldDelegate.h"
#include "platform/uikit/UIViewController.h"
#include "shared/AppServices.h"

#include <memory>
#include <string>

// The SugarSync sign-in form: an e-mail and a password field in a grouped table, Cancel on the left and
// "Login" (enabled only while both fields hold text) on the right. A sign-in goes through the application's
// shared client; on success the user name goes to the user defaults ("SugarSyncUserName", the signed-in
// mark) and the password only to the keychain store ("SugarSyncPassword"), and the form closes itself,
// opening nothing. Cancel during a sign-in lets the sign-in go: its busy display goes with the form and its
// late answer changes nothing. Made with its plain initializer by whoever presents it in a navigation
// controller. Main thread only; the form keeps no copy of the texts, it reads its fields.
class SugarsyncLoginVC : public UIViewController,
                         public UITableViewDataSource,
                         public UITableViewDelegate,
                         public UITextFieldDelegate {
  public:
    SugarsyncLoginVC() : UIViewController("SugarsyncLoginVC") {}

    static constexpr const char* userNameKey = "SugarSyncUserName";
    static constexpr const char* passwordAccount = "SugarSyncPassword";

    std::shared_ptr<UITableView> tableView;
    std::shared_ptr<UITableViewCell> emailCell;
    std::shared_ptr<UITableViewCell> passwordCell;
    std::shared_ptr<UITextField> emailField;
    std::shared_ptr<UITextField> passwordField;
    bool hasAppeared = false;
    std::shared_ptr<AppServices> appDelegate;

    void didPressCancel();
    void didPressLogin();
    void updateActionButton();
    void showIndicator();
    void errorWithTitle(const std::string& title, const std::string& message);
    std::shared_ptr<UITableViewCell> newCellWithTitle(const std::string& title,
                                                      const std::shared_ptr<UITextField>& textField);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int numberOfSectionsInTableView(UITableView&) override { return 1; }
    int numberOfRowsInSection(UITableView&, int section) override { return section == 0 ? 2 : 0; }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const IndexPath& indexPath) override;
    CGFloat heightForHeaderInSection(UITableView&, int section) override { return section == 0 ? 53 : 0; }
    void didSelectRowAtIndexPath(UITableView& table, const IndexPath& indexPath) override;

    void textFieldDidBeginEditing(UITextField& field) override;
    bool textFieldShouldReturn(UITextField& field) override;

  private:
    // After every edit, once the change is in the field.
    void fieldChanged();

    // True while the last sign-in waits for its answer; Cancel turns it false.
    std::shared_ptr<bool> signInRunning_;
};
