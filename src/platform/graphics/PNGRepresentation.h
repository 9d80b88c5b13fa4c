#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "platform/graphics/CGImage.h"

// The image as PNG bytes (8-bit RGBA), encoded with libpng.
Result<Data> PNGRepresentation(const CGImage& image);
