#pragma once

#include <memory>
#include <string>

class UINavigationController;

// One hour of speech-like sound (a tone whose loudness swells and falls, with a pause every few seconds),
// encoded by the recorder's own encoder with the first-launch settings (16 kHz, two channels, joint
// stereo, 160 kbit/s) in the recorder's 0.1 s chunks, as the recorder would have written it.
//
// Makes the folder, makes it the data folder (with the first-launch defaults) and writes the recording in
// it; gives the recording's path, or "" after a line on stderr when it cannot.
std::string makeOneHourRecordingIn(const std::string& folder);

// The one-hour recording and nine continuations of it beside it, each its own MP3 stream, as Continue Rec
// leaves a file: ten hours. Gives its path, or "" after a line on stderr when it cannot.
std::string makeTenHourRecordingFrom(const std::string& oneHour);

// Shows a navigation controller in a key window, with the recording screens registered and a silent
// microphone that captures in real time, for a benchmark that opens recording screens; the console is quiet.
std::shared_ptr<UINavigationController> showRecordingNavigation();
