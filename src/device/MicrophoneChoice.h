#pragma once

#include "platform/audio/AudioCaptureSource.h"

#include <string>

// Turns the --mic option (alsa[:DEVICE], file:PATH, tone[:HZ], silence) into the capture source the
// recorder opens at each start, at real-time pace. An ALSA device that cannot be opened leaves the
// recorder without input (no sound, level -160) and writes one console line naming the other choices; so
// does a tone that is not a frequency between 0 and half the sample rate (8,000 Hz at 16 kHz).
AudioCaptureSourceFactory microphoneSourceFactory(const std::string& choice, CapturePace pace);

// Makes the choice the audio session's input.
void applyMicrophoneChoice(const std::string& choice);
