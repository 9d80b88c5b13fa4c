#pragma once

#include <string>

// An animation of one layer property towards a value. Nothing moves on a terminal: a layer keeps the
// animations added to it, by key, until they are removed.
struct CABasicAnimation {
    static CABasicAnimation animationWithKeyPath(std::string keyPath) {
        return CABasicAnimation{std::move(keyPath)};
    }

    std::string keyPath;
    double toValue = 0;
    // Seconds.
    double duration = 0;
    bool operator==(const CABasicAnimation&) const = default;
};
