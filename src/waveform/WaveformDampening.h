#pragma once

#include <functional>
#include <optional>

namespace Waveform {

// How the waveform fades out towards its edges: over a share of the values counted from each dampened
// edge, the drawn amplitude is multiplied by easing(position in the stretch). The fade itself is
// computed by the drawer. A value type without equality of its own.
class Dampening {
  public:
    enum class Sides { left, right, both };
    using Easing = std::function<float(float)>;

    // The percentage must lie within 0...0.5; anything else stops the program.
    Dampening(float percentage, Sides sides, Easing easing);

    float percentage() const { return percentage_; }
    Sides sides() const { return sides_; }
    const Easing& easing() const { return easing_; }

    struct Changes {
        std::optional<float> percentage = std::nullopt;
        std::optional<Sides> sides = std::nullopt;
        Easing easing = nullptr; // none: keep
    };
    // A copy with each given value replaced; the percentage is held to the same 0...0.5.
    Dampening with(const Changes& changes) const;

  private:
    float percentage_;
    Sides sides_;
    Easing easing_;
};

} // namespace Waveform
