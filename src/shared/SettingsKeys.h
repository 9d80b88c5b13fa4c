#pragma once

// The keys of the settings in the standard user defaults.
namespace SettingsKey {
inline constexpr const char* audioBitRate = "AudioBitRate";
inline constexpr const char* audioQuality = "AudioQuality";
inline constexpr const char* audioInputChannel = "AudioInputChannel";
inline constexpr const char* inputChannelMode = "InputChannelMode";
inline constexpr const char* iCloudSync = "iCloudSync";
inline constexpr const char* rewindSong = "RewindSong";
inline constexpr const char* forwardSong = "ForwardSong";
inline constexpr const char* playbackSpeed = "playbackSpeed";
inline constexpr const char* isAccessibility = "isAccessibility";
inline constexpr const char* recordingCount = "recordingCount";
inline constexpr const char* firstLaunch = "FirstLaunch";
inline constexpr const char* recordCountKey = "recordCountKey";
inline constexpr const char* sort = "Sort";
inline constexpr const char* selectedSortCriteria = "selectedSortCriteria";
inline constexpr const char* isAscending = "isAscending";
inline constexpr const char* passcodeProtectionEnabled = "PasscodeProtectionEnabled";
// Why the settings could not be read at an earlier start, while the lock's switch is unknown (the passcode
// coordinator's).
inline constexpr const char* passcodeSettingsUnreadable = "PasscodeSettingsUnreadable";
inline constexpr const char* audioFileType = "AudioFileType";
inline constexpr const char* sugarSyncUserName = "SugarSyncUserName";
} // namespace SettingsKey
