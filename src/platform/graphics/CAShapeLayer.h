#pragma once

#include "platform/graphics/CGPath.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIColor.h"

#include <optional>

// A layer made of a path: stroked in one colour and line width, filled in another (none: not filled, not
// stroked). The path is kept; nothing is rendered until a drawing asks for it.
class CAShapeLayer : public CALayer {
  public:
    CGPath path;
    std::optional<UIColor> strokeColor;
    std::optional<UIColor> fillColor = UIColor::blackColor();
    CGFloat lineWidth = 1;
};
