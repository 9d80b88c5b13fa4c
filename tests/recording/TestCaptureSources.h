#pragma once

#include "platform/audio/AudioCaptureSource.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

// The first frames of a 440 Hz tone at 16 kHz, as the tone source hands them out.
std::vector<std::int16_t> toneFrames(std::size_t frames);

// Frame n holds n modulo 32,768, as fast as it is read, so a lost or repeated frame shows; produced
// counts what it has handed out, across every source the factory made. It wakes the main run loop
// about once per chunk, so a test waiting for chunks looks at once.
AudioCaptureSourceFactory countingSourceFactory(std::shared_ptr<std::atomic<std::uint64_t>> produced);

// A 440 Hz tone that ends after the given number of frames, as fast as it is read.
AudioCaptureSourceFactory finiteToneFactory(std::uint64_t frames,
                                            std::shared_ptr<std::atomic<std::uint64_t>> produced);

// No input: opening fails, as ALSA does on a machine without a sound card.
AudioCaptureSourceFactory missingInputFactory();

// Makes the factory the audio session's input; the recorder activates the session itself.
void useInput(AudioCaptureSourceFactory factory);
