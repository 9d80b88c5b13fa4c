#include "waveform/WaveformConfiguration.h"

#include "platform/foundation/Precondition.h"

namespace Waveform {

Configuration::Configuration(CGSize size, UIColor backgroundColor, Style style,
                             std::optional<Dampening> dampening, Position position, CGFloat scale,
                             CGFloat verticalScalingFactor, bool shouldAntialias)
    : backgroundColor(backgroundColor), size_(size), style_(std::move(style)),
      dampening_(std::move(dampening)), position_(position), scale_(scale),
      verticalScalingFactor_(verticalScalingFactor), shouldAntialias_(shouldAntialias) {
    precondition(verticalScalingFactor > 0, "verticalScalingFactor must be greater than 0");
}

Configuration::Configuration(CGSize size, UIColor backgroundColor, Style style, Position position,
                             CGFloat scale, std::optional<CGFloat> paddingFactor, bool shouldAntialias)
    : Configuration(size, backgroundColor, std::move(style), std::nullopt, position, scale,
                    paddingFactor ? 1 / *paddingFactor : 1, shouldAntialias) {}

Configuration Configuration::with(const Changes& changes) const {
    return Configuration(changes.size.value_or(size_), changes.backgroundColor.value_or(backgroundColor),
                         changes.style.value_or(style_), changes.dampening ? changes.dampening : dampening_,
                         changes.position.value_or(position_), changes.scale.value_or(scale_),
                         changes.verticalScalingFactor.value_or(verticalScalingFactor_),
                         changes.shouldAntialias.value_or(shouldAntialias_));
}

static bool sameDampening(const std::optional<Dampening>& a, const std::optional<Dampening>& b) {
    if (!a || !b) return !a && !b;
    return a->percentage() == b->percentage() && a->sides() == b->sides();
}

bool Configuration::operator==(const Configuration& other) const {
    return size_ == other.size_ && backgroundColor == other.backgroundColor && style_ == other.style_ &&
           position_ == other.position_ && scale_ == other.scale_ &&
           verticalScalingFactor_ == other.verticalScalingFactor_ &&
           shouldAntialias_ == other.shouldAntialias_ && sameDampening(dampening_, other.dampening_);
}

} // namespace Waveform
