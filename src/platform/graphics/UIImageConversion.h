#pragma once

#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIImage.h"

#include <memory>

// Between the interface's images and the rasters drawing works with.
std::shared_ptr<UIImage> UIImageFromCGImage(const CGImage& image);
// The pixels of a drawn image; an image without pixels (a named one) gives an empty raster.
CGImage CGImageFromUIImage(const UIImage& image);
