#pragma once

#include "platform/graphics/CGContext.h"

// The current graphics context of this thread: drawing code that is not handed a context draws into
// the one on top of a per-thread stack.
CGContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContext& context);
void UIGraphicsPopContext();
