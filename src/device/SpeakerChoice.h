#pragma once

#include "platform/audio/AudioOutput.h"

#include <string>

// Turns the --speaker option (alsa[:DEVICE], null) into the output players sound through: an ALSA device
// ("default" for plain alsa) where it opens, else the null output with one console line (a machine
// without a sound card); or the null output, which plays at the pace of the clock and sounds nowhere.
AudioOutputFactory speakerOutputFactory(const std::string& choice);

// Makes the choice the audio session's output.
void applySpeakerChoice(const std::string& choice);
