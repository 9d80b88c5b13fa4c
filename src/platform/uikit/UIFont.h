#pragma once

#include <string>

// Weights as the system names them.
using UIFontWeight = double;
inline constexpr UIFontWeight UIFontWeightRegular = 0;
inline constexpr UIFontWeight UIFontWeightMedium = 0.23;

// A font by name and size; nothing is rendered, so a font is what a label was asked to use.
struct UIFont {
    std::string fontName;
    double pointSize = 17;
    bool operator==(const UIFont&) const = default;

    static UIFont fontWithName(const std::string& name, double size) { return UIFont{name, size}; }
    static UIFont systemFontOfSize(double size) { return UIFont{".SystemFont", size}; }
    static UIFont systemFontOfSize(double size, UIFontWeight weight) {
        return UIFont{weight == UIFontWeightMedium ? ".SystemFont-Medium" : ".SystemFont", size};
    }
    static UIFont boldSystemFontOfSize(double size) { return UIFont{".SystemFont-Bold", size}; }
    // Digits of one width, so a changing number does not move the text around it.
    static UIFont monospacedDigitSystemFontOfSize(double size, UIFontWeight weight) {
        return UIFont{weight == UIFontWeightRegular ? ".SystemFont-MonospacedDigit"
                                                    : ".SystemFont-MonospacedDigit-Bold",
                      size};
    }
};
