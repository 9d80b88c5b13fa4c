#pragma once

#include "platform/foundation/RunLoop.h"

#include <memory>
#include <utility>

// Binds one report of a view model to a screen: the closure it returns takes the report's values, checks
// that it runs on the main thread (a model reports there; one that reports from another thread hops to the
// main queue itself), and calls work(screen, values...) while the screen lives, and nothing once it is
// gone. The closure holds the screen weakly, so a model that outlives its screen keeps nothing alive.
template <class Screen, class Work> auto bindToScreen(std::weak_ptr<Screen> screen, Work work) {
    return [screen = std::move(screen), work = std::move(work)](const auto&... values) {
        requireMainThread("bindToScreen");
        if (auto alive = screen.lock()) work(*alive, values...);
    };
}
