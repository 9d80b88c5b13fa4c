#pragma once

#include "platform/uikit/CGGeometry.h"

#include <string>
#include <vector>

// An animation of a point property of a layer ("position") through key frames, evenly spaced over its
// duration. Nothing moves on a terminal: a layer keeps the animations added to it (CALayer::addAnimation)
// so that what was asked for can be read back.
struct CAKeyframeAnimation {
    std::string keyPath;
    std::vector<CGPoint> values;
    double duration = 0.25;
};
