#pragma once

#include "platform/audio/PCMFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Listens to what players play: while it exists, the audio session's outputs are null outputs (paced by
// the main run loop's clock) that keep every frame they pull, in order, across starts. At the end the
// plain null output, which every test plays through, is the session's output again.
class HeardSound {
  public:
    HeardSound();
    ~HeardSound();
    HeardSound(const HeardSound&) = delete;
    HeardSound& operator=(const HeardSound&) = delete;

    // Interleaved frames of format().
    std::vector<std::int16_t> samples() const;
    PCMFormat format() const;
    std::size_t outputsOpened() const;
    std::size_t outputsOpenNow() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};
