#pragma once

#include "platform/graphics/CGLineCap.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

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
    static Style filled(UIColor color) { return Style(Payload(std::in_place_index<0>, color)); }
    // The lines clip a vertical linear gradient of the colours (at least one).
    static Style gradient(std::vector<UIColor> colors) {
        return Style(Payload(std::in_place_index<1>, std::move(colors)));
    }
    // Only every k-th value, as a line of the stripe width.
    static Style striped(StripeConfig config) { return Style(Payload(std::in_place_index<2>, config)); }

    Case kind() const { return static_cast<Case>(payload_.index()); }
    const UIColor& filledColor() const { return std::get<0>(payload_); }
    const std::vector<UIColor>& gradientColors() const { return std::get<1>(payload_); }
    const StripeConfig& stripeConfig() const { return std::get<2>(payload_); }

    // Same case and equal payloads; colour lists equal in count and pairwise.
    bool operator==(const Style&) const = default;

  private:
    using Payload = std::variant<UIColor, std::vector<UIColor>, StripeConfig>;
    explicit Style(Payload payload) : payload_(std::move(payload)) {}

    Payload payload_;
};

} // namespace Waveform
