#include "device/ScreenCheckHomeScreen.h"

#include "device/ScreenCheckDetailScreen.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

void ScreenCheckHomeScreen::viewDidLoad() {
    setTitle("Screen check");
    auto note = std::make_shared<UILabel>(CGRectMake(20, 100, 350, 30));
    note->text = "Touches reach the screens";
    view()->addSubview(note);
    auto open = UIButton::buttonWithType(UIButtonType::system);
    open->setFrame(CGRectMake(20, 150, 200, 44));
    open->setTitle("Open detail", UIControlStateNormal);
    open->accessibilityIdentifier = "check.openDetail";
    open->addTarget(sharedAs<ScreenCheckHomeScreen>(), &ScreenCheckHomeScreen::openDetail, "openDetail:",
                    UIControlEventTouchUpInside);
    view()->addSubview(open);
}

void ScreenCheckHomeScreen::openDetail() {
    if (auto navigation = navigationController()) navigation->pushViewController(std::make_shared<ScreenCheckDetailScreen>(), true);
}
