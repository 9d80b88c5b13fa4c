#pragma once

#include "platform/graphics/CGPath.h"
#include "platform/uikit/CALayer.h"

#include <optional>

// A layer that shows a path, stroked and filled in its colours (an absent colour paints nothing).
// Main thread only, like the view it belongs to.
class CAShapeLayer : public CALayer {
  public:
    CGPath path;
    std::optional<UIColor> strokeColor;
    std::optional<UIColor> fillColor;
    CGFloat lineWidth = 1;
};
