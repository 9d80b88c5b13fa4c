#pragma once

#include "platform/uikit/UIColor.h"

#include <vector>

// Colours at locations 0...1 along a line; between two locations the colour changes linearly.
class CGGradient {
  public:
    // Locations must be as many as colours and rising; none spaces the colours evenly from 0 to 1.
    // At least one colour.
    explicit CGGradient(std::vector<UIColor> colors, std::vector<double> locations = {});

    // The colour at a location; before the first location the first colour, after the last the last.
    UIColor colorAt(double location) const;

  private:
    std::vector<UIColor> colors_;
    std::vector<double> locations_;
};
