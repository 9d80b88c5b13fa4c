#include "cloud/sugarsync/SugarsyncLoginVC.h"

#include "cloud/sugarsync/SugarSyncClient.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "shared/AppServices.h"
#include "shared/CloudUtility.h"
#include "shared/SignInNotSavedAlert.h"

void SugarsyncLoginVC::loadView() {
    setView(std::make_shared<UIView>(UIScreen::mainScreen().bounds()));
}

void SugarsyncLoginVC::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    appDelegate = appServices();
    if (auto navigation = navigationController()) {
        navigation->navigationBar()->translucent = false;
        navigation->navigationBar()->tintColor = CloudUtility::getColor("c8252c");
    }
    setTitle("SugarSync");

    auto cancel = UIBarButtonItem::initWithTitle(NSLocalizedString("Cancel"), UIBarButtonItemStyle::plain,
                                                 sharedAs<SugarsyncLoginVC>(),
                                                 &SugarsyncLoginVC::didPressCancel, "didPressCancel");
    cancel->accessibilityIdentifier = "sugarsync.login.cancel";
    navigationItem().setLeftBarButtonItem(cancel);
    auto login = UIBarButtonItem::initWithTitle(NSLocalizedString("Login"), UIBarButtonItemStyle::plain,
                                                sharedAs<SugarsyncLoginVC>(),
                                                &SugarsyncLoginVC::didPressLogin, "didPressLogin");
    login->accessibilityIdentifier = "sugarsync.login.login";
    navigationItem().setRightBarButtonItem(login);

    tableView = std::make_shared<UITableView>(view()->bounds(), UITableViewStyle::grouped);
    // The grouped-table background of the platform.
    tableView->backgroundColor = UIColor::colorWithRed(0.937, 0.937, 0.957);
    tableView->scrollEnabled = false;
    tableView->dataSource = sharedAs<SugarsyncLoginVC>();
    tableView->delegate = sharedAs<SugarsyncLoginVC>();
    tableView->accessibilityIdentifier = "sugarsync.login.table";
    view()->addSubview(tableView);

    auto header = std::make_shared<UIView>(CGRectMake(0, 0, 320, 152));
    auto banner = std::make_shared<UIImageView>(UIImage::imageNamed("sugarsync-banner"));
    banner->contentMode = UIViewContentMode::center;
    banner->setCenter(CGPoint{header->bounds().midX(), header->bounds().midY() + 7});
    header->addSubview(banner);
    tableView->tableHeaderView = header;
    tableView->tableFooterView = std::make_shared<UIButton>(
        UIButtonType::custom, CGRectMake(0, 0, 264, UIDevice::currentDevice().isPad() ? 44 : 36));
}

void SugarsyncLoginVC::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    hasAppeared = true;
    updateActionButton();
}

void SugarsyncLoginVC::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (UIDevice::currentDevice().isPad() &&
        UIScreen::mainScreen().bounds().height() > UIScreen::mainScreen().bounds().width())
        emailField->becomeFirstResponder();
}

void SugarsyncLoginVC::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    hasAppeared = false;
}

void SugarsyncLoginVC::didPressCancel() {
    // A sign-in on its way is let go with the form: its busy display goes now, and its answer, whenever
    // it comes, changes nothing (nor hides a later busy display).
    if (signInRunning_ && *signInRunning_) {
        *signInRunning_ = false;
        if (appDelegate) appDelegate->hidehud();
    }
    dismissViewControllerAnimated(true);
}

void SugarsyncLoginVC::updateActionButton() {
    if (auto login = navigationItem().rightBarButtonItem())
        login->enabled =
            emailField && passwordField && !emailField->text.empty() && !passwordField->text.empty();
}

void SugarsyncLoginVC::showIndicator() {
    if (appDelegate) appDelegate->showHud();
}

void SugarsyncLoginVC::errorWithTitle(const std::string& title, const std::string& message) {
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("OK", UIAlertActionStyle::cancel));
    presentViewController(alert, true);
}

void SugarsyncLoginVC::didPressLogin() {
    ASSERT_MAIN_THREAD();
    if (!CloudUtility::connectedToNetwork()) {
        auto alert = UIAlertController::alertControllerWithTitle(NSLocalizedString("network_alert_title"),
                                                                 NSLocalizedString("network_alert_message"),
                                                                 UIAlertControllerStyle::alert);
        alert->addAction(UIAlertAction::actionWithTitle("Ok", UIAlertActionStyle::defaultStyle));
        presentViewController(alert, true);
        return;
    }
    auto client = appDelegate ? appDelegate->sharedSugarSyncClient() : nullptr;
    if (!client) return;
    showIndicator();
    auto running = std::make_shared<bool>(true);
    signInRunning_ = running;
    client->loginWithUserName(
        emailField->text, passwordField->text,
        [weakSelf = weakAs<SugarsyncLoginVC>(), appDelegate = appDelegate, weakClient = std::weak_ptr(client),
         running](int, std::optional<SugarSyncError> error) {
            if (!*running) return; // cancelled
            *running = false;
            auto self = weakSelf.lock();
            if (self && error) {
                self->errorWithTitle(NSLocalizedString("Login failed due to some error"),
                                     NSLocalizedString("SugarSync Login"));
            } else if (self) {
                NSUserDefaults::standardUserDefaults().setString(self->emailField->text, userNameKey);
                // The password is a secret: the keychain store keeps it, never the user defaults.
                // Saved means both the password and the sign-in the client was just given.
                const auto signedIn = weakClient.lock();
                const bool saved = Keychain::shared().setString(self->passwordField->text, passwordAccount) &&
                                   (!signedIn || signedIn->signInSaved());
                self->dismissViewControllerAnimated(true);
                alertIfSignInNotSaved("SugarSync", saved);
            }
            appDelegate->hidehud();
        });
}

std::shared_ptr<UITableViewCell>
SugarsyncLoginVC::newCellWithTitle(const std::string& title, const std::shared_ptr<UITextField>& textField) {
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::defaultStyle);
    cell->textLabel()->text = title;
    cell->selectionStyle = UITableViewCellSelectionStyle::none;
    textField->setFrame(CGRectMake(100, 11, 190, 24));
    textField->borderStyle = UITextBorderStyle::none;
    textField->delegate = sharedAs<SugarsyncLoginVC>();
    textField->addTarget(sharedAs<SugarsyncLoginVC>(), &SugarsyncLoginVC::fieldChanged, "fieldChanged",
                         UIControlEventEditingChanged);
    cell->contentView()->addSubview(textField);
    return cell;
}

std::shared_ptr<UITableViewCell> SugarsyncLoginVC::cellForRowAtIndexPath(UITableView&,
                                                                         const IndexPath& indexPath) {
    if (indexPath.row == 0) {
        if (!emailCell) {
            emailField = std::make_shared<UITextField>();
            emailField->placeholder = "example@sugarsync.com";
            emailField->keyboardType = UIKeyboardType::emailAddress;
            emailField->accessibilityIdentifier = "sugarsync.login.email";
            emailCell = newCellWithTitle("Email", emailField);
        }
        return emailCell;
    }
    if (!passwordCell) {
        passwordField = std::make_shared<UITextField>();
        passwordField->placeholder = "Required";
        passwordField->secureTextEntry = true;
        passwordField->accessibilityIdentifier = "sugarsync.login.password";
        passwordCell = newCellWithTitle("Password", passwordField);
    }
    return passwordCell;
}

void SugarsyncLoginVC::didSelectRowAtIndexPath(UITableView&, const IndexPath& indexPath) {
    auto field = indexPath.row == 0 ? emailField : passwordField;
    if (field) field->becomeFirstResponder();
}

void SugarsyncLoginVC::textFieldDidBeginEditing(UITextField&) {
    if (!UIDevice::currentDevice().isPad()) tableView->setContentOffset(CGPoint{0, 150}, hasAppeared);
}

bool SugarsyncLoginVC::textFieldShouldReturn(UITextField& field) {
    if (&field == emailField.get()) {
        passwordField->becomeFirstResponder();
    } else {
        didPressLogin();
    }
    return true;
}

void SugarsyncLoginVC::fieldChanged() {
    // The button follows the field on the next turn, once the change is applied.
    DispatchQueue::main().async([weakSelf = weakAs<SugarsyncLoginVC>()] {
        if (auto self = weakSelf.lock()) self->updateActionButton();
    });
}
