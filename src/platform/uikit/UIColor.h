#pragma once

#include <optional>
#include <string>

// A colour as four components from 0 to 1. Value type: views keep their colours by value, and an absent
// colour is std::optional's none. The terminal shows a colour by its name when it has one, else as hex.
struct UIColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    std::string name; // the catalogue or system name it came from; "" for a made colour

    static UIColor colorWithRed(double red, double green, double blue, double alpha = 1);
    static UIColor colorWithWhite(double white, double alpha = 1);
    // The asset catalogue's colour (resources/Assets.json, "colors": {"red", "green", "blue", "alpha"} from
    // 0 to 1, or {"sameAs": "OTHER"} for a second name of a colour); none when the catalogue lacks it.
    static std::optional<UIColor> colorNamed(const std::string& name);

    static UIColor clearColor();
    static UIColor blackColor();
    static UIColor whiteColor();
    static UIColor redColor();
    static UIColor blueColor();
    static UIColor yellowColor();
    static UIColor grayColor();
    static UIColor darkGrayColor();
    static UIColor lightGrayColor();
    static UIColor lightTextColor();
    static UIColor systemRedColor();
    static UIColor systemBlueColor();
    static UIColor systemGrayColor();
    static UIColor systemGray6Color();
    static UIColor labelColor();
    static UIColor secondaryLabelColor();
    static UIColor systemBackgroundColor();

    UIColor colorWithAlphaComponent(double newAlpha) const;
    // "#rrggbb" (with "aa" appended when not opaque).
    std::string hexText() const;
    // The name when there is one, else hexText().
    std::string description() const;

    // Same components (within rounding); names are not compared.
    bool operator==(const UIColor& other) const;
};
