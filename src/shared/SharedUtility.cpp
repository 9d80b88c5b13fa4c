/*
 * Static helpers that style bars and labels with fixed hex colours through initWithHex, show OK
 * alerts from the root of the application's first window, format dates and sizes, pick file icons
 * and probe the network. Nothing is kept between calls: each method works on its arguments, the
 * shared application, the file manager, or a formatter or connection check it creates itself.
 */
#include "shared/SharedUtility.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "shared/AlertExtensions.h"
#include "shared/CheckConnection.h"
#include "shared/CloudIcons.h"
#include "shared/FileIcons.h"
#include "shared/UIColorExtensions.h"

namespace {
// Gives null when the application has no window, and the alert helpers then pass that null on as
// the presenter.
std::shared_ptr<UIViewController> firstWindowRoot() {
    auto windows = UIApplication::sharedApplication().windows();
    return windows.empty() ? nullptr : windows.front()->rootViewController();
}
} // namespace

void SharedUtility::setNavigationBar(UINavigationController& navigation) {
    auto& bar = *navigation.navigationBar();
    bar.barTintColor = initWithHex("dadada");
    bar.tintColor = initWithHex("171717");
    bar.translucent = false;
    navigation.view()->backgroundColor = initWithHex("dadada");
    // One empty image serves as the shadow image of the shared appearance and of this bar, and as
    // the bar's default background; together these take away the line under the bar.
    const auto empty = std::make_shared<UIImage>("", CGSize{});
    UINavigationBar::appearance().shadowImage = empty;
    bar.titleTextAttributes =
        NSTextAttributes{initWithHex("171717"), UIFont::fontWithName("HelveticaNeue-Light", 22)};
    bar.setBackgroundImage(empty, UIBarMetrics::defaultMetrics);
    bar.shadowImage = empty;
}

UIColor SharedUtility::getColor(const std::string& hex) {
    return initWithHex(hex);
}

void SharedUtility::formatTheFileNameLabel(UILabel& label) {
    label.backgroundColor = UIColor::clearColor();
    label.numberOfLines = 1;
    label.adjustsFontSizeToFitWidth = true;
    label.font = UIFont::fontWithName("HelveticaNeue-Light", 17);
    label.userInteractionEnabled = true;
    label.textColor = initWithHex("171717");
}

void SharedUtility::formatDetailFileName(UILabel& label) {
    label.backgroundColor = UIColor::clearColor();
    label.userInteractionEnabled = true;
    label.font = UIFont::fontWithName("HelveticaNeue", 10);
    label.adjustsFontSizeToFitWidth = true;
    label.textColor = initWithHex("5e5e5e");
}

void SharedUtility::showNetworkError() {
    presentOkAlert(firstWindowRoot(), NSLocalizedString("NetworkError"), NSLocalizedString("CheckInternet"),
                   "OK");
}

void SharedUtility::showAlertWithTitle(const std::string& title, const std::string& message) {
    presentOkAlert(firstWindowRoot(), title, message, "Ok");
}

// A new formatter is built on each call; hh is the 12-hour clock and a the AM/PM marker, so
// evening times show as 01 to 12 with PM.
std::string SharedUtility::getTheFormatDate(Date date) {
    NSDateFormatter formatter;
    formatter.dateFormat = "dd MMM,yyyy | hh:mm a";
    return formatter.stringFromDate(date);
}

std::shared_ptr<UIImage> SharedUtility::getTheImage(const std::string& fileName) {
    return iconNameForExtension(fileName);
}

// An empty name returns null before the icon lookup runs.
std::shared_ptr<UIImage> SharedUtility::getIconForFile(const std::string& fileName) {
    if (fileName.empty()) return nullptr;
    return UIImage::imageNamed(documentIconNameForFile(fileName));
}

// Divides the byte count by 1048576 (2^20), so 3145728 bytes gives 3.0; a missing item or absent
// size gives 0 rather than failing.
double SharedUtility::getFileSize(const std::string& path) {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
    if (!attributes || !attributes->size) return 0;
    return static_cast<double>(*attributes->size) / 1048576.0;
}

// Null when the attributes cannot be read; otherwise the modification date they carry, which may
// itself be absent.
std::optional<Date> SharedUtility::getFileModificationDate(const std::string& path) {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
    if (!attributes) return std::nullopt;
    return attributes->modificationDate;
}

// Builds and starts a fresh check on every call and returns its answer at once, keeping nothing
// afterwards.
bool SharedUtility::connectedToNetwork() {
    CheckConnection check;
    check.start();
    return check.checkIntenetRechable();
}
