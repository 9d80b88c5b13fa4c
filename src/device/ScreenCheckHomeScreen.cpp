#include "device/ScreenCheckHomeScreen.h"

#include "device/ScreenCheckDetailScreen.h"
#include "device/ScreenCheckFormScreen.h"
#include "device/ScreenCheckListScreen.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

namespace {
// A button that pushes a new screen of the kind Screen.
template <class Screen>
std::shared_ptr<UIButton> pushButton(ScreenCheckHomeScreen& home, const std::string& title,
                                     const std::string& identifier, CGFloat top) {
    auto button = UIButton::buttonWithType(UIButtonType::system);
    button->setFrame(CGRectMake(20, top, 200, 44));
    button->setTitle(title, UIControlStateNormal);
    button->accessibilityIdentifier = identifier;
    std::weak_ptr<UIViewController> weakHome = home.weak_from_this();
    button->addTarget(std::weak_ptr<void>(), nullptr, "open" + identifier + ":", UIControlEventTouchUpInside,
                      [weakHome](UIControl&) {
                          auto strong = weakHome.lock();
                          if (auto navigation = strong ? strong->navigationController() : nullptr)
                              navigation->pushViewController(std::make_shared<Screen>(), true);
                      });
    return button;
}
} // namespace

void ScreenCheckHomeScreen::viewDidLoad() {
    setTitle("Screen check");
    auto note = std::make_shared<UILabel>(CGRectMake(20, 100, 350, 30));
    note->text = "Touches reach the screens";
    view()->addSubview(note);
    view()->addSubview(pushButton<ScreenCheckDetailScreen>(*this, "Open detail", "check.openDetail", 150));
    view()->addSubview(pushButton<ScreenCheckListScreen>(*this, "Open list", "check.openList", 200));
    view()->addSubview(pushButton<ScreenCheckFormScreen>(*this, "Open form", "check.openForm", 250));
}
