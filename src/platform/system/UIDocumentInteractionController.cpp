#include "platform/system/UIDocumentInteractionController.h"

#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIAlertAction.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

bool UIDocumentInteractionController::presentOptionsMenuFromRect(CGRect, const std::shared_ptr<UIView>& view,
                                                                 bool animated) {
    auto window = view ? view->window() : nullptr;
    auto presenter = window ? window->rootViewController() : nullptr;
    if (!presenter) return false;
    while (auto presented = presenter->presentedViewController())
        presenter = presented;
    const std::string path = URL_.path();
    auto menu = UIAlertController::alertControllerWithTitle(URL_.lastPathComponent(), path,
                                                            UIAlertControllerStyle::actionSheet);
    menu->addAction(UIAlertAction::actionWithTitle(
        "Open", UIAlertActionStyle::defaultStyle, [path](UIAlertAction&) { ApplicationOpener::open(path); }));
    menu->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    if (auto popover = menu->popoverPresentationController()) popover->sourceView = view;
    menu_ = menu;
    presenter->presentViewController(menu, animated);
    return true;
}
