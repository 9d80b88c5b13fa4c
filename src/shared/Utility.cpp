/*
 * Keeps the older Utility interface by forwarding most calls to SharedUtility or CloudUtility.
 * Only the two alerts are built here, both through presentFromDelegateWindow, which climbs from
 * the root of the delegate's window to its last presented controller.
 */
#include "shared/Utility.h"

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "shared/AlertExtensions.h"
#include "shared/CloudUtility.h"
#include "shared/SharedUtility.h"

namespace {
// Whatever the delegate's window holds; nothing when it holds nothing.
void presentFromDelegateWindow(const std::string& title, const std::string& message,
                               const std::string& buttonKey) {
    // Each step yields null when the one before did, so a missing delegate, window or root leaves
    // top null for presentOkAlert.
    auto delegate = UIApplication::sharedApplication().delegate();
    auto window = delegate ? delegate->window() : nullptr;
    auto top = window ? window->rootViewController() : nullptr;
    // Over whatever the window shows on top: a screen that presents another cannot present the alert.
    while (top && top->presentedViewController())
        top = top->presentedViewController();
    // The button key differs by caller: "Ok" for general alerts, "OK" for the network error.
    presentOkAlert(top, title, message, buttonKey);
}
} // namespace

void Utility::setNavigationBar(UINavigationController& navigation) {
    SharedUtility::setNavigationBar(navigation);
}

UIColor Utility::getColor(const std::string& hex) {
    // Colours come from CloudUtility, unlike the other forwards, which go to SharedUtility.
    return CloudUtility::getColor(hex);
}

void Utility::showAlrtWithTitle(const std::string& title, const std::string& message) {
    presentFromDelegateWindow(title, message, "Ok");
}

void Utility::formatTheFileNameLabel(UILabel& label) {
    SharedUtility::formatTheFileNameLabel(label);
}

void Utility::formatDetailFileName(UILabel& label) {
    SharedUtility::formatDetailFileName(label);
}

std::string Utility::getTheFormatDate(Date date) {
    return SharedUtility::getTheFormatDate(date);
}

std::shared_ptr<UIImage> Utility::getTheImage(const std::string& fileName) {
    return SharedUtility::getTheImage(fileName);
}

std::shared_ptr<UIImage> Utility::getIconForFile(const std::string& fileName) {
    return SharedUtility::getIconForFile(fileName);
}

double Utility::getFileSize(const std::string& path) {
    return SharedUtility::getFileSize(path);
}

std::optional<Date> Utility::getFileModificationDate(const std::string& path) {
    return SharedUtility::getFileModificationDate(path);
}

bool Utility::connectedToNetwork() {
    return SharedUtility::connectedToNetwork();
}

void Utility::showNetworkError() {
    // Title and message are looked up by key in the localized strings, so both appear in the app's
    // current language.
    presentFromDelegateWindow(NSLocalizedString("NetworkError"), NSLocalizedString("CheckInternet"), "OK");
}
