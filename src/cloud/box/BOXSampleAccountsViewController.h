#pragma once

#include "platform/kits/box/BOXAPIAccessTokenDelegate.h"
#include "platform/kits/box/BOXContentClient.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewDataSource.h"
#include "platform/uikit/UITableViewDelegate.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>
#include <vector>

// The Box accounts the kit keeps signed in, of one kind (OAuth 2, or app users whose tokens this screen
// supplies from the keychain store's "box_app_user_token"). Add signs one in, the swipe "Log Out" signs one
// out, a row opens that account's root folder (downloads go to the documents folder). Main thread.
class BOXSampleAccountsViewController : public UIViewController,
                                        public UITableViewDataSource,
                                        public UITableViewDelegate,
                                        public BOXAPIAccessTokenDelegate {
  public:
    static constexpr const char* appUserTokenAccount = "box_app_user_token";

    BOXSampleAccountsViewController() : UIViewController("BOXSampleAccountsViewController") {}
    static std::shared_ptr<BOXSampleAccountsViewController> initWithAppUsers(bool appUsers);

    std::vector<BOXUser> users;
    bool isAppUsers = false;
    std::shared_ptr<UITableView> tableView;

    void loadView() override;
    void viewDidLoad() override;
    void barButtonPressed();

    // The app-user token, from the keychain store; an error when none is set up.
    void fetchAccessTokenWithCompletion(TokenCompletion completion) override;

    int numberOfRowsInSection(UITableView&, int) override { return static_cast<int>(users.size()); }
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                           const IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(UITableView&, const IndexPath&) override { return true; }
    // One "Log Out" action: signs the row's account out and takes it off the list.
    std::shared_ptr<UISwipeActionsConfiguration> editActionsForRowAtIndexPath(UITableView& table,
                                                                              const IndexPath& indexPath);
    std::shared_ptr<UISwipeActionsConfiguration>
    trailingSwipeActionsConfigurationForRowAtIndexPath(UITableView& table,
                                                       const IndexPath& indexPath) override {
        return editActionsForRowAtIndexPath(table, indexPath);
    }
    void didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) override;

  private:
    void signOut(const BOXUser& user);
};
