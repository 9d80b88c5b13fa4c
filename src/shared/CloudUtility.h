#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"

#include <cstdint>
#include <memory>
#include <string>

// Shared jobs of the older cloud browsers (WebDAV, SugarSync, OneDrive, Dropbox, FTP, the older Box and
// Google Drive screens) and the network check of the cloud hand-over.
class CloudUtility {
  public:
    // Kept for the older screens; nothing reads it.
    std::int32_t PlayingMode = 0;

    // Six hexadecimal digits: each pair read as a hexadecimal number (a pair that does not read is 0).
    static UIColor getColor(const std::string& hex);
    // The older alert view with one "Ok" button and no delegate; returns at once.
    static void showAlrtWithTitle(const std::string& title, const std::string& message);
    static bool connectedToNetwork();
    static std::shared_ptr<UIImage> getTheImage(const std::string& extension);
    // "%4.2f UNIT": divided by 1024 while above 1024, units bytes, KB, MB ... YB.
    static std::string fileSize(double bytes);
    // "%0.1f MB" from 1 MB on, else "%0.0f KB".
    static std::string OneDrivefileSize(double bytes);
    // 1 to 16 characters (of UTF-8 text, whatever their bytes), none of / < > * ? : " | . #
    static bool checkFolderName(const std::string& name);
    static std::string documentDirectory();
    // Creates documents/name with intermediate folders (failures ignored) and returns its path; a name
    // that could lead elsewhere (as safeJoin refuses) creates nothing and gives "".
    static std::string createDirectoryWithFolderName(const std::string& name);
    static void setTheuserDefaultsValue();
    static void setTheUpdatedUsersValue();
    // The sizes of everything below the folder, at any depth.
    static float folderSize(const std::string& folderPath);
    // Clear, one line, shrinks to fit, "555555", "HelveticaNeue" 18.
    static void formatTheFileNameLabel(UILabel& label);
    template <class Target, class Method>
    static std::shared_ptr<UIBarButtonItem>
    setRightBarButtonItemWithTarget(const std::shared_ptr<Target>& target, Method action,
                                    const std::string& actionName, const std::string& imageName) {
        auto image = UIImage::imageNamed(imageName);
        auto button = std::make_shared<UIButton>(UIButtonType::custom,
                                                 CGRect{{0, 0}, image ? image->size() : CGSize{}});
        button->setBackgroundImage(image, UIControlStateNormal);
        button->addTarget(target, action, actionName, UIControlEventTouchUpInside);
        return UIBarButtonItem::initWithCustomView(button);
    }
    // The date in the format, lower-cased.
    static std::string stringForDate(Date date, const std::string& format);
    static float getOsVersion();
    static std::shared_ptr<UILabel> createNavigationTitleLabel(const std::string& text);
};
