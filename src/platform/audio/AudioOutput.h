#pragma once

#include "platform/audio/PCMFormat.h"
#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Where a player's sound goes: a sound card, or nowhere at the pace of the main run loop's clock. An
// output pulls interleaved signed 16-bit frames of its format from the render callback as it needs them,
// so nothing is decoded far ahead of what is heard.
//
// Protocol: every call on the main thread. start() begins pulling; stop() ends it and drops what was
// pulled but not heard yet; start() may follow again with a new callback. The render callback runs on
// the output's own thread (a sound card) or on the main thread (the null output), never after stop()
// has returned and never twice at once. A render that returns fewer frames than asked ends the sound:
// the output plays out what it holds, stops pulling and calls the end callback once, on its thread,
// with no error; a sound card that fails (unplugged) calls it with the error instead.
class AudioOutput {
  public:
    using RenderCallback = std::function<std::size_t(std::int16_t* frames, std::size_t maxFrames)>;
    using EndCallback = std::function<void(std::optional<Error> failure)>;

    virtual ~AudioOutput() = default;

    virtual PCMFormat format() const = 0;
    virtual void start(RenderCallback render, EndCallback ended) = 0;
    virtual void stop() = 0;
    // Frames heard since the output was opened; it only grows. Any thread.
    virtual std::uint64_t framesPlayed() const = 0;
};

// Opens the output for sound of a format.
using AudioOutputFactory = std::function<Result<std::unique_ptr<AudioOutput>>(PCMFormat format)>;
