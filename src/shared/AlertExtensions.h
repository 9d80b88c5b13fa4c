#pragma once

#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// A confirmation presented by the controller on the next turn of the main queue (also when called on
// the main thread): the title and message as given, a default-style button with okTitle localized and,
// when cancelTitle is present and not empty, a cancel-style button with it localized. The completion
// hears true for the first button and false for the cancel button; the alert closes either way.
void simpleAlertWithActionWithTitle(const std::shared_ptr<UIViewController>& presenter,
                                    const std::string& title, const std::string& message,
                                    const std::string& okTitle, const std::optional<std::string>& cancelTitle,
                                    std::function<void(bool confirmed)> completion);

// A prompt with one text field (placeholder, default keyboard) presented on the next turn of the main
// queue: a localized "Cancel" (cancel style, does nothing) when isCancel, then a localized "OK" that
// writes "User entered: " and the text to the console and hands the text (possibly "") to the completion.
void showAlertWithTextFieldWithTitle(const std::shared_ptr<UIViewController>& presenter,
                                     const std::string& title, const std::string& message,
                                     const std::string& placeholder, bool isCancel,
                                     std::function<void(const std::string& text)> completion);

// "Microphone Access Needed" with "Cancel" and "Open Settings"; the latter opens the application's page
// of the system settings when the system can open it.
void showMicrophoneDeniedAlert(const std::shared_ptr<UIViewController>& presenter);

// An alert with the title and message and one cancel-style button, buttonKey localized, presented at
// once by the presenter; nothing without a presenter.
void presentOkAlert(const std::shared_ptr<UIViewController>& presenter, const std::string& title,
                    const std::string& message, const std::string& buttonKey);
