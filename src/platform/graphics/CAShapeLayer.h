#pragma once

#include "platform/graphics/CGPath.h"
#include "platform/uikit/CALayer.h"


// A layer that is the shape of a path, filled. As a view's mask it lets the view show only inside the
// shape.
class CAShapeLayer : public CALayer {
  public:
    CGPath path;
};
