#pragma once

#include <string>

// What the audio session tells the default notification centre, with itself as the object. Posted on
// the main thread; the values in the user info are unsigned integers.

// Another application (a call, an alarm) took the sound, or gave it back.
inline const std::string AVAudioSessionInterruptionNotification = "AVAudioSessionInterruptionNotification";
inline const std::string AVAudioSessionInterruptionTypeKey = "AVAudioSessionInterruptionTypeKey";
inline const std::string AVAudioSessionInterruptionOptionKey = "AVAudioSessionInterruptionOptionKey";
enum class AudioSessionInterruptionType : unsigned { ended = 0, began = 1 };
// Options of an ended interruption, as bits.
using AudioSessionInterruptionOptions = unsigned;
inline constexpr AudioSessionInterruptionOptions AudioSessionInterruptionOptionShouldResume = 1;

// Where the sound goes has changed (headphones plugged in or out).
inline const std::string AVAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
inline const std::string AVAudioSessionRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";
enum class AudioSessionRouteChangeReason : unsigned {
    unknown = 0,
    newDeviceAvailable = 1,
    oldDeviceUnavailable = 2,
    categoryChange = 3,
    override = 4,
    wakeFromSleep = 6,
    noSuitableRouteForCategory = 7,
    routeConfigurationChange = 8
};
