#pragma once

#include <string>

// A transition between a layer's contents: its kind (fade, push, ...) and the side it comes from.
// Nothing moves on a terminal; it is a value a layer may be given.
struct CATransition {
    static CATransition animation() { return CATransition{}; }

    std::string type;
    std::string subtype;
    // Seconds.
    double duration = 0;
    bool operator==(const CATransition&) const = default;
};

inline constexpr const char* kCATransitionFade = "fade";
inline constexpr const char* kCATransitionMoveIn = "moveIn";
inline constexpr const char* kCATransitionPush = "push";
inline constexpr const char* kCATransitionReveal = "reveal";
inline constexpr const char* kCATransitionFromRight = "fromRight";
inline constexpr const char* kCATransitionFromLeft = "fromLeft";
inline constexpr const char* kCATransitionFromTop = "fromTop";
inline constexpr const char* kCATransitionFromBottom = "fromBottom";
