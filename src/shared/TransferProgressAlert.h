#pragma once

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>
#include <string>

// The popup of a running transfer: an alert with a title, a message of empty lines that make room, a bar
// and a percentage under it ("0%" to "100%"), and a Cancel button when the transfer can be ended (the popup
// closes, then the transfer is told to end); without one the user waits for the transfer's end.
// The cloud browsers (Box, Google Drive, Dropbox) each keep one; its three parts stay after the popup
// closes and are replaced by the next showProgressAlert.
//
// Protocol, main thread only: showProgressAlert, any number of updateProgress, dismiss.
class TransferProgressAlert {
  public:
    std::shared_ptr<UIAlertController> progressAlert;
    std::shared_ptr<UIProgressView> progressView;
    std::shared_ptr<UILabel> progressLabel;

    // Builds a new popup (bar at 0, label "0%") and presents it from the screen, animated; with a cancel
    // block, the popup has a Cancel button that runs it.
    void showProgressAlert(UIViewController& presenter, const std::string& title, const std::string& message,
                           std::function<void()> cancel = {});
    // The bar at the fraction (0 to 1) and the label at the nearest whole percent, halves rounded up
    // ("13%" for 0.125). Does nothing before the first popup.
    void updateProgress(double fraction);
    // Closes the popup, animated; nothing when it is not up. The completion runs either way.
    void dismiss(std::function<void()> completion = {});

    static std::string percentText(double fraction);
};
