#pragma once

#include "platform/uikit/UIImage.h"

#include <memory>

// A new image of the target size with the receiver drawn over all of it; the aspect ratio is not kept.
std::shared_ptr<UIImage> resized(const UIImage& image, CGSize targetSize);
