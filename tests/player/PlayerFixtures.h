#pragma once

#include <string>

// Recordings the player tests play, made once per test program with the ffmpeg command line at 16 kHz:
// "tone.wav" (4 s of 440 Hz), "long.wav" (30 s of 440 Hz), "notes.mp3" (text, no sound at all).
std::string playerFixture(const std::string& name);
