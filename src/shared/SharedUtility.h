#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

#include <memory>
#include <optional>
#include <string>

// Shared jobs of the newer screens: colours, the navigation-bar look, label looks, alerts from the first
// window, date and size texts, icons and the network check.
class SharedUtility {
  public:
    // Bar tint "dadada", tint "171717", opaque; the controller's view "dadada"; no shadow line (the
    // shared appearance's too); title in "171717", "HelveticaNeue-Light" 22.
    static void setNavigationBar(UINavigationController& navigation);
    static UIColor getColor(const std::string& hex);
    // Clear, one line, shrinks to fit, "HelveticaNeue-Light" 17, "171717".
    static void formatTheFileNameLabel(UILabel& label);
    // Clear, "HelveticaNeue" 10, shrinks to fit, "5e5e5e".
    static void formatDetailFileName(UILabel& label);
    // "NetworkError" / "CheckInternet" with "OK", from the first window's root; nothing without one.
    static void showNetworkError();
    static void showAlertWithTitle(const std::string& title, const std::string& message);
    // "dd MMM,yyyy | hh:mm a".
    static std::string getTheFormatDate(Date date);
    static std::shared_ptr<UIImage> getTheImage(const std::string& fileName);
    // None for an empty name.
    static std::shared_ptr<UIImage> getIconForFile(const std::string& fileName);
    // Megabytes; 0 when the size cannot be read.
    static double getFileSize(const std::string& path);
    static std::optional<Date> getFileModificationDate(const std::string& path);
    static bool connectedToNetwork();
};
