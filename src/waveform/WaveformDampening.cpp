#include "waveform/WaveformDampening.h"

#include "platform/foundation/Precondition.h"

namespace Waveform {

Dampening::Dampening(float percentage, Sides sides, Easing easing)
    : percentage_(percentage), sides_(sides), easing_(std::move(easing)) {
    precondition(percentage >= 0 && percentage <= 0.5f, "dampening percentage must be within 0...0.5");
    precondition(static_cast<bool>(easing_), "dampening needs an easing function");
}

Dampening Dampening::with(const Changes& changes) const {
    return Dampening(changes.percentage.value_or(percentage_), changes.sides.value_or(sides_),
                     changes.easing ? changes.easing : easing_);
}

} // namespace Waveform
