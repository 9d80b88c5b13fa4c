#pragma once

#include <string>

// One hour of speech-like sound (a tone whose loudness swells and falls, with a pause every few seconds),
// encoded by the recorder's own encoder with the first-launch settings (16 kHz, two channels, joint
// stereo, 160 kbit/s) in the recorder's 0.1 s chunks, as the recorder would have written it. Sets the
// first-launch defaults in the current data folder. False when the file cannot be written.
bool writeOneHourRecording(const std::string& path);
