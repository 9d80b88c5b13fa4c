#pragma once

#include "platform/foundation/Data.h"
#include "platform/uikit/UIImage.h"

#include <memory>

// A drawn image (8-bit RGBA, scale 1) from PNG bytes, decoded with libpng; none for bytes that are not a
// PNG image, or one larger than 4096 pixels a side.
std::shared_ptr<UIImage> imageWithPNGData(const Data& bytes);
