#pragma once

#include "platform/uikit/CGGeometry.h"

#include <string>

// A layout constraint as screens adjust it: its constant and whether it is active. Nothing solves
// constraints; views are laid out by frames.
class NSLayoutConstraint {
  public:
    explicit NSLayoutConstraint(CGFloat constant = 0) : constant(constant) {}
    CGFloat constant = 0;
    CGFloat multiplier = 1;
    bool active = true;
    std::string identifier;
};
