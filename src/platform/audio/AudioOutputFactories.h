#pragma once

#include "platform/audio/AudioOutput.h"

#include <string>

// Sound to nowhere, at the pace of the main run loop's clock (NullAudioOutput).
AudioOutputFactory nullOutputFactory();

// Sound to an ALSA device. Where it cannot be opened (a machine without a sound card) the sound goes to
// the null output instead, and the first such fallback of the factory writes one console line.
AudioOutputFactory alsaOutputFactory(const std::string& device);
