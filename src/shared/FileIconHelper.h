#pragma once

#include "platform/uikit/UIImage.h"

#include <memory>
#include <string>

// The icon of a cloud file.
class FileIconHelper {
  public:
    // The catalogue image for the extension (see cloudIconNameForExtension); none when it is missing.
    static std::shared_ptr<UIImage> getImageForExtension(const std::string& extension);
};
