#include "platform/uikit/UIColor.h"

#include "platform/uikit/AssetCatalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {
UIColor namedColor(double red, double green, double blue, double alpha, const char* name) {
    return UIColor{red, green, blue, alpha, name};
}

int byte(double component) {
    return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255));
}
} // namespace

UIColor UIColor::colorWithRed(double red, double green, double blue, double alpha) {
    return UIColor{red, green, blue, alpha, ""};
}

UIColor UIColor::colorWithWhite(double white, double alpha) {
    return UIColor{white, white, white, alpha, ""};
}

std::optional<UIColor> UIColor::colorNamed(const std::string& name) {
    const auto& colors = assetCatalogueSection("colors");
    auto found = colors.find(name);
    if (found == colors.end() || !found->is_object()) return std::nullopt;
    // An entry may name another entry it stands for (one colour, two spellings).
    if (auto alias = found->find("sameAs"); alias != found->end() && alias->is_string()) {
        found = colors.find(alias->get<std::string>());
        if (found == colors.end() || !found->is_object() || found->contains("sameAs")) return std::nullopt;
    }
    return UIColor{found->value("red", 0.0), found->value("green", 0.0), found->value("blue", 0.0),
                   found->value("alpha", 1.0), name};
}

UIColor UIColor::clearColor() {
    return namedColor(0, 0, 0, 0, "clear");
}
UIColor UIColor::blackColor() {
    return namedColor(0, 0, 0, 1, "black");
}
UIColor UIColor::whiteColor() {
    return namedColor(1, 1, 1, 1, "white");
}
UIColor UIColor::redColor() {
    return namedColor(1, 0, 0, 1, "red");
}
UIColor UIColor::blueColor() {
    return namedColor(0, 0, 1, 1, "blue");
}
UIColor UIColor::yellowColor() {
    return namedColor(1, 1, 0, 1, "yellow");
}
UIColor UIColor::grayColor() {
    return namedColor(0.5, 0.5, 0.5, 1, "gray");
}
UIColor UIColor::darkGrayColor() {
    return namedColor(1.0 / 3, 1.0 / 3, 1.0 / 3, 1, "darkGray");
}
UIColor UIColor::lightGrayColor() {
    return namedColor(2.0 / 3, 2.0 / 3, 2.0 / 3, 1, "lightGray");
}
UIColor UIColor::lightTextColor() {
    return namedColor(1, 1, 1, 0.6, "lightText");
}
UIColor UIColor::systemRedColor() {
    return namedColor(1, 59.0 / 255, 48.0 / 255, 1, "systemRed");
}
UIColor UIColor::systemBlueColor() {
    return namedColor(0, 122.0 / 255, 1, 1, "systemBlue");
}
UIColor UIColor::systemGrayColor() {
    return namedColor(142.0 / 255, 142.0 / 255, 147.0 / 255, 1, "systemGray");
}
UIColor UIColor::systemGray6Color() {
    return namedColor(242.0 / 255, 242.0 / 255, 247.0 / 255, 1, "systemGray6");
}
UIColor UIColor::labelColor() {
    return namedColor(0, 0, 0, 1, "label");
}
UIColor UIColor::secondaryLabelColor() {
    return namedColor(60.0 / 255, 60.0 / 255, 67.0 / 255, 0.6, "secondaryLabel");
}
UIColor UIColor::systemBackgroundColor() {
    return namedColor(1, 1, 1, 1, "systemBackground");
}

UIColor UIColor::colorWithAlphaComponent(double newAlpha) const {
    return UIColor{red, green, blue, newAlpha, ""};
}

std::string UIColor::hexText() const {
    char text[16];
    if (byte(alpha) == 255)
        std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(red), byte(green), byte(blue));
    else
        std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(red), byte(green), byte(blue),
                      byte(alpha));
    return text;
}

std::string UIColor::description() const {
    return name.empty() ? hexText() : name;
}

bool UIColor::operator==(const UIColor& other) const {
    const auto close = [](double a, double b) { return std::fabs(a - b) < 1e-6; };
    return close(red, other.red) && close(green, other.green) && close(blue, other.blue) &&
           close(alpha, other.alpha);
}
