#pragma once

#include <string>

// A font by name and size; nothing is rendered, so a font is what a label was asked to use.
struct UIFont {
    std::string fontName;
    double pointSize = 17;
    bool operator==(const UIFont&) const = default;

    static UIFont fontWithName(const std::string& name, double size) { return UIFont{name, size}; }
    static UIFont systemFontOfSize(double size) { return UIFont{".SystemFont", size}; }
    static UIFont boldSystemFontOfSize(double size) { return UIFont{".SystemFont-Bold", size}; }
};
