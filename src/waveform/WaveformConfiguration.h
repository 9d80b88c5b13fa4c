#pragma once

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"
#include "waveform/WaveformDampening.h"
#include "waveform/WaveformPosition.h"
#include "waveform/WaveformStyle.h"

#include <optional>

namespace Waveform {

// How a waveform is drawn. An immutable value apart from its background colour; a changed configuration
// is a modified copy made with with(). One value is drawn per pixel column, so a drawing of width w
// holds w × scale values.
class Configuration {
  public:
    // verticalScalingFactor must be greater than 0; anything else stops the program.
    Configuration(CGSize size, UIColor backgroundColor, Style style, std::optional<Dampening> dampening,
                  Position position, CGFloat scale, CGFloat verticalScalingFactor, bool shouldAntialias);
    // Without dampening; the vertical scaling factor is 1 / paddingFactor, or 1 without one.
    Configuration(CGSize size, UIColor backgroundColor, Style style, Position position, CGFloat scale,
                  std::optional<CGFloat> paddingFactor, bool shouldAntialias);

    CGSize size() const { return size_; }
    UIColor backgroundColor;
    const Style& style() const { return style_; }
    const std::optional<Dampening>& dampening() const { return dampening_; }
    const Position& position() const { return position_; }
    // Pixels per point.
    CGFloat scale() const { return scale_; }
    // How far a full-scale value reaches from the centre line, as a fraction of the height.
    CGFloat verticalScalingFactor() const { return verticalScalingFactor_; }
    bool shouldAntialias() const { return shouldAntialias_; }

    struct Changes {
        std::optional<CGSize> size = std::nullopt;
        std::optional<UIColor> backgroundColor = std::nullopt;
        std::optional<Style> style = std::nullopt;
        std::optional<Dampening> dampening =
            std::nullopt; // none keeps the current one: with() never removes a dampening
        std::optional<Position> position = std::nullopt;
        std::optional<CGFloat> scale = std::nullopt;
        std::optional<CGFloat> verticalScalingFactor = std::nullopt;
        std::optional<bool> shouldAntialias = std::nullopt;
    };
    Configuration with(const Changes& changes) const;

    // Every field equal; dampenings equal when both absent or both present with equal percentage and
    // sides (easing functions are never compared).
    bool operator==(const Configuration& other) const;

  private:
    CGSize size_;
    Style style_;
    std::optional<Dampening> dampening_;
    Position position_;
    CGFloat scale_;
    CGFloat verticalScalingFactor_;
    bool shouldAntialias_;
};

} // namespace Waveform
