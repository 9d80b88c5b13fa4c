#pragma once

#include "platform/uikit/UIImage.h"

#include <memory>
#include <string>

// The icon for a file by its lower-cased extension ("cell_icon" for audio, "other" for the rest).
std::shared_ptr<UIImage> iconNameForExtension(const std::string& filePath);
