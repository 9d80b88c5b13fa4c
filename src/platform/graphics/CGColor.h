#pragma once

#include <algorithm>

// A colour in the device RGB space, components 0...1, alpha not premultiplied. Value type: two colours
// are equal when their components are.
struct CGColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    static CGColor clear() { return {0, 0, 0, 0}; }
    static CGColor black() { return {0, 0, 0, 1}; }
    static CGColor white() { return {1, 1, 1, 1}; }
    static CGColor gray() { return {0.5, 0.5, 0.5, 1}; }

    CGColor withAlphaMultipliedBy(double factor) const {
        return {red, green, blue, std::clamp(alpha * factor, 0.0, 1.0)};
    }

    bool operator==(const CGColor&) const = default;
};
