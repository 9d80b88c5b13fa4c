/*
 * Inspects the presentation chain: isModal applies three presentation rules in order, and
 * showTopMostAlert walks from the first scene's first window to the end of the chain to put an
 * alert there.
 */
#include "shared/ViewControllerExtensions.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "shared/AlertExtensions.h"

bool isModal(const UIViewController& controller) {
    auto navigation = controller.navigationController();
    // The first rule needs the controller itself, compared by address, to be the navigation
    // stack's root, and that stack to have a presenter.
    if (navigation && !navigation->viewControllers().empty() &&
        navigation->viewControllers().front().get() == &controller && navigation->presentingViewController())
        return true;
    if (controller.presentingViewController()) return true;
    auto navigationPresenter = navigation ? navigation->presentingViewController() : nullptr;
    auto presentedByIt = navigationPresenter ? navigationPresenter->presentedViewController() : nullptr;
    if (presentedByIt == std::static_pointer_cast<UIViewController>(navigation)) return true;
    return false;
}

void showTopMostAlert(const std::string& title, const std::string& message) {
    auto scenes = UIApplication::sharedApplication().connectedScenes();
    if (scenes.empty()) return;
    // A first scene that is not a window scene ends the search here, whatever later scenes hold.
    auto scene = std::dynamic_pointer_cast<UIWindowScene>(scenes.front());
    if (!scene) return;
    auto windows = scene->windows();
    if (windows.empty()) return;
    auto top = windows.front()->rootViewController();
    if (!top) return;
    while (auto presented = top->presentedViewController())
        top = presented;
    presentOkAlert(top, title, message, "Ok");
}
