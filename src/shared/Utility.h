#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

#include <memory>
#include <optional>
#include <string>

// The older twin of SharedUtility, used by the older list of cloud services and Google Drive list.
// Its alerts are presented by the root of the application delegate's window.
class Utility {
  public:
    static void setNavigationBar(UINavigationController& navigation);
    // Six hexadecimal digits, two each for red, green and blue.
    static UIColor getColor(const std::string& hex);
    static void showAlrtWithTitle(const std::string& title, const std::string& message);
    static void formatTheFileNameLabel(UILabel& label);
    static void formatDetailFileName(UILabel& label);
    static std::string getTheFormatDate(Date date);
    static std::shared_ptr<UIImage> getTheImage(const std::string& fileName);
    static std::shared_ptr<UIImage> getIconForFile(const std::string& fileName);
    static double getFileSize(const std::string& path);
    static std::optional<Date> getFileModificationDate(const std::string& path);
    static bool connectedToNetwork();
    static void showNetworkError();
};
