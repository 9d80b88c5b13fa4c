#include "shared/AlertExtensions.h"

#include "platform/foundation/Console.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"

void simpleAlertWithActionWithTitle(const std::shared_ptr<UIViewController>& presenter,
                                    const std::string& title, const std::string& message,
                                    const std::string& okTitle, const std::optional<std::string>& cancelTitle,
                                    std::function<void(bool confirmed)> completion) {
    DispatchQueue::main().async([presenter, title, message, okTitle, cancelTitle, completion] {
        auto alert =
            UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
        alert->addAction(UIAlertAction::actionWithTitle(NSBundle::mainBundle().localizedStringForKey(okTitle),
                                                        UIAlertActionStyle::defaultStyle,
                                                        [completion](UIAlertAction&) {
                                                            if (completion) completion(true);
                                                        }));
        if (cancelTitle && !cancelTitle->empty()) {
            alert->addAction(
                UIAlertAction::actionWithTitle(NSBundle::mainBundle().localizedStringForKey(*cancelTitle),
                                               UIAlertActionStyle::cancel, [completion](UIAlertAction&) {
                                                   if (completion) completion(false);
                                               }));
        }
        presenter->presentViewController(alert, true);
    });
}

void showAlertWithTextFieldWithTitle(const std::shared_ptr<UIViewController>& presenter,
                                     const std::string& title, const std::string& message,
                                     const std::string& placeholder, bool isCancel,
                                     std::function<void(const std::string& text)> completion) {
    DispatchQueue::main().async([presenter, title, message, placeholder, isCancel, completion] {
        auto alert =
            UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
        alert->addTextFieldWithConfigurationHandler([placeholder](UITextField& field) {
            field.placeholder = placeholder;
            field.keyboardType = UIKeyboardType::defaultType;
        });
        if (isCancel)
            alert->addAction(
                UIAlertAction::actionWithTitle(NSLocalizedString("Cancel"), UIAlertActionStyle::cancel));
        std::weak_ptr<UIAlertController> weakAlert = alert;
        alert->addAction(
            UIAlertAction::actionWithTitle(NSLocalizedString("OK"), UIAlertActionStyle::defaultStyle,
                                           [weakAlert, completion](UIAlertAction&) {
                                               auto shown = weakAlert.lock();
                                               if (!shown || shown->textFields().empty()) return;
                                               const std::string text = shown->textFields().front()->text;
                                               consoleLog("User entered: " + text);
                                               if (completion) completion(text);
                                           }));
        presenter->presentViewController(alert, true);
    });
}

void showMicrophoneDeniedAlert(const std::shared_ptr<UIViewController>& presenter) {
    auto alert = UIAlertController::alertControllerWithTitle(
        "Microphone Access Needed", "Please enable microphone access in Settings to record audio.",
        UIAlertControllerStyle::alert);
    alert->addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
    alert->addAction(
        UIAlertAction::actionWithTitle("Open Settings", UIAlertActionStyle::defaultStyle, [](UIAlertAction&) {
            const URL settings = URL::URLWithString(UIApplicationOpenSettingsURLString);
            if (settings.absoluteString().empty()) return;
            auto& application = UIApplication::sharedApplication();
            if (application.canOpenURL(settings)) application.openURL(settings);
        }));
    presenter->presentViewController(alert, true);
}

void presentOkAlert(const std::shared_ptr<UIViewController>& presenter, const std::string& title,
                    const std::string& message, const std::string& buttonKey) {
    if (!presenter) return;
    auto alert = UIAlertController::alertControllerWithTitle(title, message, UIAlertControllerStyle::alert);
    alert->addAction(
        UIAlertAction::actionWithTitle(NSLocalizedString(buttonKey), UIAlertActionStyle::cancel));
    presenter->presentViewController(alert, true);
}
