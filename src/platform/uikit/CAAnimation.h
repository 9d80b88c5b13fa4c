#pragma once

#include "platform/uikit/CABasicAnimation.h"
#include "platform/uikit/CAKeyframeAnimation.h"

#include <variant>

// Any animation a layer can hold.
using CAAnimation = std::variant<CABasicAnimation, CAKeyframeAnimation>;
