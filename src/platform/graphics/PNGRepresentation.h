#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/CGImage.h"

#include "platform/uikit/UIImage.h"

// The image as PNG bytes (8-bit RGBA), encoded with libpng.
Result<Data> PNGRepresentation(const CGImage& image);
// A drawn image as PNG bytes; an image without pixels (a named one) is an error.
Result<Data> UIImagePNGRepresentation(const UIImage& image);
