#pragma once

#include "platform/graphics/CGLineCap.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <cstddef>
#include <utility>
#include <variant>
#include <vector>

namespace Waveform {

// How the lines of a waveform are stroked.
class Style {
  public:
    struct StripeConfig {
        StripeConfig(UIColor color, CGFloat width, CGFloat spacing, CGLineCap lineCap)
            : color(color), width(width), spacing(spacing), lineCap(lineCap) {}

        UIColor color;   // stroke colour
        CGFloat width;   // line width of one stripe, points
        CGFloat spacing; // gap after a stripe, points
        CGLineCap lineCap;

        bool operator==(const StripeConfig&) const = default;
    };

    enum class Case { filled, gradient, striped };

    // Every value a one-pixel line in the colour.
    static Style filled(UIColor color) { return Style(std::in_place_index<0>, std::move(color)); }
    // The lines clip a vertical linear gradient of the colours (at least one).
    static Style gradient(std::vector<UIColor> colors) {
        return Style(std::in_place_index<1>, std::move(colors));
    }
    // Only every k-th value, as a line of the stripe width.
    static Style striped(StripeConfig config) { return Style(std::in_place_index<2>, std::move(config)); }

    Case kind() const { return static_cast<Case>(payload_.index()); }
    const UIColor& filledColor() const { return std::get<0>(payload_); }
    const std::vector<UIColor>& gradientColors() const { return std::get<1>(payload_); }
    const StripeConfig& stripeConfig() const { return std::get<2>(payload_); }

    // Same case and equal payloads; colour lists equal in count and pairwise.
    bool operator==(const Style&) const = default;

  private:
    // The payload is made in place: a variant made first and then moved is read by GCC's uninitialized-use
    // check through every alternative.
    template <std::size_t index, class Value>
    Style(std::in_place_index_t<index> alternative, Value&& value)
        : payload_(alternative, std::forward<Value>(value)) {}

    std::variant<UIColor, std::vector<UIColor>, StripeConfig> payload_;
};

} // namespace Waveform
