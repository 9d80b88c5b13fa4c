#include "cloud/sugarsync/SugarSyncLoginViewController.h"

#include "cloud/sugarsync/SSGenericFormatter.h"
#include "cloud/sugarsync/SugarSyncClient.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIScreen.h"

namespace {

std::shared_ptr<UITextField> field(UIView& view, CGFloat y, const std::string& placeholder,
                                   const std::string& identifier) {
    auto made = std::make_shared<UITextField>(CGRectMake(20, y, view.bounds().width() - 40, 31));
    made->placeholder = placeholder;
    made->borderStyle = UITextBorderStyle::roundedRect;
    made->accessibilityIdentifier = identifier;
    view.addSubview(made);
    return made;
}

} // namespace

void SugarSyncLoginViewController::loadView() {
    auto view = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
    userNameField = field(*view, 40, "User name", "sugarsync.older.userName");
    passwordField = field(*view, 81, "Password", "sugarsync.older.password");
    passwordField->secureTextEntry = true;
    loginButton = std::make_shared<UIButton>(UIButtonType::system, CGRectMake(20, 122, 100, 44));
    loginButton->setTitle("Login", UIControlStateNormal);
    loginButton->accessibilityIdentifier = "sugarsync.older.login";
    loginButton->addTarget(sharedAs<SugarSyncLoginViewController>(), &SugarSyncLoginViewController::login,
                           "login:", UIControlEventTouchUpInside);
    view->addSubview(loginButton);
    error = field(*view, 176, "", "sugarsync.older.error");
    error->enabled = false;
    setView(view);
}

void SugarSyncLoginViewController::viewDidLoad() {
    ASSERT_MAIN_THREAD();
    UIViewController::viewDidLoad();
    auto cancelItem = UIBarButtonItem::initWithTitle("Cancel", UIBarButtonItemStyle::plain,
                                                     sharedAs<SugarSyncLoginViewController>(),
                                                     &SugarSyncLoginViewController::cancel, "cancel:");
    cancelItem->accessibilityIdentifier = "sugarsync.older.cancel";
    navigationItem().setLeftBarButtonItem(cancelItem);
    // The fields consult their formatters on every edit.
    const auto self = weakAs<SugarSyncLoginViewController>();
    auto userNameFormatter = SSGenericFormatter::initWithValidationDelegate(self, userNameField);
    userNameFormatter->minLength = 5;
    userNameFormatter->maxLength = 50;
    userNameField->formatter = userNameFormatter;
    auto passwordFormatter = SSGenericFormatter::initWithValidationDelegate(self, passwordField);
    passwordFormatter->minLength = 5;
    passwordFormatter->maxLength = 20;
    passwordField->formatter = passwordFormatter;
    revalidate(nullptr);
}

void SugarSyncLoginViewController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    finish(0, std::nullopt);
}

void SugarSyncLoginViewController::login() {
    ASSERT_MAIN_THREAD();
    auto signingIn = client.lock();
    if (!signingIn) return;
    startingSignIn_ = true;
    signingIn->loginWithUserName(
        userNameField->text, passwordField->text,
        [weakSelf = weakAs<SugarSyncLoginViewController>(),
         handler = completionHandler](int result, std::optional<SugarSyncError> failure) {
            if (auto self = weakSelf.lock()) return self->finish(result, failure);
            if (handler) handler(result, failure);
        });
    startingSignIn_ = false;
}

void SugarSyncLoginViewController::cancel() {
    finish(0, std::nullopt);
}

void SugarSyncLoginViewController::revalidate(const std::shared_ptr<void>&) {
    if (error) error->hidden = true;
}

void SugarSyncLoginViewController::showLoginError(const std::string& text) {
    error->text = text;
    error->hidden = false;
}

void SugarSyncLoginViewController::finish(int result, std::optional<SugarSyncError> failure) {
    if (completionCalled || !completionHandler) return;
    completionCalled = true;
    // A copy: the handler may close this screen.
    auto handler = completionHandler;
    handler(result, std::move(failure));
}
