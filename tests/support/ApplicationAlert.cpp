#include "support/ApplicationAlert.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"

std::shared_ptr<UIAlertController> applicationAlert() {
    auto window = UIApplication::sharedApplication().delegate()->window();
    auto screen = window ? window->rootViewController() : nullptr;
    while (screen) {
        if (auto alert = std::dynamic_pointer_cast<UIAlertController>(screen)) return alert;
        screen = screen->presentedViewController();
    }
    return nullptr;
}
