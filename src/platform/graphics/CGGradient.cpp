#include "platform/graphics/CGGradient.h"

#include <cassert>

CGGradient::CGGradient(std::vector<UIColor> colors, std::vector<double> locations)
    : colors_(std::move(colors)), locations_(std::move(locations)) {
    assert(!colors_.empty());
    if (locations_.size() != colors_.size()) {
        locations_.clear();
        const std::size_t count = colors_.size();
        for (std::size_t i = 0; i < count; ++i) {
            locations_.push_back(count == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(count - 1));
        }
    }
}

UIColor CGGradient::colorAt(double location) const {
    if (location <= locations_.front()) return colors_.front();
    if (location >= locations_.back()) return colors_.back();
    std::size_t upper = 1;
    while (locations_[upper] < location)
        ++upper;
    const double span = locations_[upper] - locations_[upper - 1];
    const double t = span > 0 ? (location - locations_[upper - 1]) / span : 1.0;
    const UIColor& a = colors_[upper - 1];
    const UIColor& b = colors_[upper];
    return UIColor::colorWithRed(a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
                                 a.blue + (b.blue - a.blue) * t, a.alpha + (b.alpha - a.alpha) * t);
}
