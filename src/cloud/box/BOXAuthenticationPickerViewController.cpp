#include "cloud/box/BOXAuthenticationPickerViewController.h"

#include "cloud/box/BOXSampleAccountsViewController.h"
#include "platform/uikit/UINavigationController.h"

namespace {

std::shared_ptr<UIButton> pickerButton(const std::string& title, CGPoint centre) {
    auto button =
        std::make_shared<UIButton>(UIButtonType::system, CGRect{{centre.x - 100, centre.y - 25}, {200, 50}});
    button->setTitle(title, UIControlStateNormal);
    return button;
}

} // namespace

void BOXAuthenticationPickerViewController::viewDidLoad() {
    navigationItem().title = "Authorization";
    view()->backgroundColor = UIColor::whiteColor();
    const CGPoint centre = view()->center();
    auto self = sharedAs<BOXAuthenticationPickerViewController>();
    oauthButton = pickerButton("OAuth Accounts", CGPoint{centre.x, centre.y + 100});
    oauthButton->addTarget(self, &BOXAuthenticationPickerViewController::buttonPressed,
                           "buttonPressed:", UIControlEventTouchUpInside);
    view()->addSubview(oauthButton);
    appUsersButton = pickerButton("AppUser Accounts", CGPoint{centre.x, centre.y - 100});
    appUsersButton->addTarget(self, &BOXAuthenticationPickerViewController::buttonPressed,
                              "buttonPressed:", UIControlEventTouchUpInside);
    view()->addSubview(appUsersButton);
}

void BOXAuthenticationPickerViewController::buttonPressed(const std::shared_ptr<UIControl>& sender) {
    const bool appUsers = sender == appUsersButton;
    if (auto navigation = navigationController())
        navigation->pushViewController(BOXSampleAccountsViewController::initWithAppUsers(appUsers), true);
}
