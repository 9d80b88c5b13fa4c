#include "cloud/box/BOXSampleAccountsViewController.h"

#include "cloud/box/BOXSampleFolderViewController.h"
#include "cloud/box/BoxKitConfiguration.h"
#include "platform/foundation/Clock.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UINavigationController.h"
#include "shared/CloudUtility.h"

#include <algorithm>
#include <chrono>

std::shared_ptr<BOXSampleAccountsViewController>
BOXSampleAccountsViewController::initWithAppUsers(bool appUsers) {
    auto screen = std::make_shared<BOXSampleAccountsViewController>();
    screen->isAppUsers = appUsers;
    return screen;
}

void BOXSampleAccountsViewController::loadView() {
    tableView = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::plain);
    tableView->dataSource = weakAs<UITableViewDataSource>();
    tableView->delegate = weakAs<UITableViewDelegate>();
    setView(tableView);
}

void BOXSampleAccountsViewController::viewDidLoad() {
    BOXContentClient::setConfiguration(boxKitConfiguration());
    tableView->tableFooterView = std::make_shared<UIView>(CGRectZero);
    navigationItem().title = "Accounts";
    auto add = UIBarButtonItem::initWithImage(UIImage::systemImageNamed("plus"), UIBarButtonItemStyle::plain,
                                              sharedAs<BOXSampleAccountsViewController>(),
                                              &BOXSampleAccountsViewController::barButtonPressed,
                                              "barButtonPressed:");
    add->accessibilityLabel = "Add";
    navigationItem().setRightBarButtonItem(add);
    const auto wanted = isAppUsers ? BOXSignInKind::appUser : BOXSignInKind::oauth2;
    for (const auto& user : BOXContentClient::users()) {
        auto client = BOXContentClient::clientForUser(user);
        if (client && client->authenticationKind() == wanted) users.push_back(user);
    }
    tableView->reloadData();
}

void BOXSampleAccountsViewController::barButtonPressed() {
    auto client = BOXContentClient::clientForNewSession();
    if (isAppUsers) client->setAccessTokenDelegate(weakAs<BOXAPIAccessTokenDelegate>());
    std::weak_ptr<BOXSampleAccountsViewController> weak = sharedAs<BOXSampleAccountsViewController>();
    client->authenticateWithCompletion(
        [weak, client](const std::optional<BOXUser>& user, const std::optional<BOXError>& error) {
            auto screen = weak.lock();
            if (!screen) return;
            if (!user) {
                if (error && error->isUserCancellation()) return;
                std::make_shared<UIAlertView>("", "Login failed, please try again",
                                              std::weak_ptr<UIAlertViewDelegate>(), "OK",
                                              std::vector<std::string>{})
                    ->show();
                return;
            }
            auto known = BOXContentClient::clientForUser(*user);
            if (known && known != client && known->accessToken() != client->accessToken()) {
                // The account was signed in already with another token: that sign-in ends, and its row with
                // it.
                screen->signOut(*user);
                screen->barButtonPressed();
                return;
            }
            screen->users.push_back(*user);
            screen->tableView->reloadData();
        });
}

void BOXSampleAccountsViewController::fetchAccessTokenWithCompletion(TokenCompletion completion) {
    const auto token = Keychain::shared().stringForAccount(appUserTokenAccount);
    if (!token || token->empty()) {
        completion(
            std::nullopt, std::nullopt,
            BOXError{BOXError::kitDomain, BOXErrorCode::notAuthenticated, "No app-user token is set up"});
        return;
    }
    completion(token, std::chrono::system_clock::now() + std::chrono::seconds(1000), std::nullopt);
}

std::shared_ptr<UITableViewCell>
BOXSampleAccountsViewController::cellForRowAtIndexPath(UITableView& table, const IndexPath& indexPath) {
    auto cell = table.dequeueReusableCellWithIdentifier("UserTableViewCellIdentifier");
    if (!cell)
        cell =
            std::make_shared<UITableViewCell>(UITableViewCellStyle::subtitle, "UserTableViewCellIdentifier");
    const BOXUser& user = users.at(static_cast<std::size_t>(indexPath.row));
    if (!user.name.empty()) {
        cell->textLabel()->text = user.name;
        cell->detailTextLabel()->text = user.login;
    } else {
        cell->textLabel()->text = user.login;
        cell->detailTextLabel()->text = "";
    }
    return cell;
}

std::shared_ptr<UISwipeActionsConfiguration>
BOXSampleAccountsViewController::editActionsForRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    std::weak_ptr<BOXSampleAccountsViewController> weak = sharedAs<BOXSampleAccountsViewController>();
    const BOXUser user = users.at(static_cast<std::size_t>(indexPath.row));
    auto logOut = UIContextualAction::contextualActionWithStyle(
        UIContextualActionStyle::normal, "Log Out",
        [weak, user](UIContextualAction&, const std::shared_ptr<UIView>&,
                     UIContextualAction::Completion done) {
            if (auto screen = weak.lock()) screen->signOut(user);
            done(true);
        });
    return UISwipeActionsConfiguration::configurationWithActions({logOut});
}

void BOXSampleAccountsViewController::signOut(const BOXUser& user) {
    if (auto client = BOXContentClient::clientForUser(user)) client->logOut();
    std::vector<BOXUser> remaining;
    std::copy_if(users.begin(), users.end(), std::back_inserter(remaining),
                 [&user](const BOXUser& listed) { return listed.modelID != user.modelID; });
    users = std::move(remaining);
    tableView->reloadData();
}

void BOXSampleAccountsViewController::didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    auto client = BOXContentClient::clientForUser(users.at(static_cast<std::size_t>(indexPath.row)));
    if (!client) return;
    if (isAppUsers) client->setAccessTokenDelegate(weakAs<BOXAPIAccessTokenDelegate>());
    auto folder = BOXSampleFolderViewController::initWithClient(client, "0");
    folder->strCurrentpath = CloudUtility::documentDirectory();
    if (auto navigation = navigationController()) navigation->pushViewController(folder, true);
}
