#pragma once

#include <string>

// Key names and defaults of the audio settings; the player reads its speed and skip steps here, and the
// settings screen shows the skip steps it reads here, so the step shown is the step used.
// One process-wide instance, made on first use; it holds no mutable state.
class AudioSettingsManager {
  public:
    static AudioSettingsManager& shared();
    virtual ~AudioSettingsManager() = default;

    const std::string audioFormatKey = "AudioFileType";
    const std::string audioQualityKey = "AudioQualityType";
    const std::string playbackSpeedKey = "playbackSpeed";
    const std::string forwardSecondsKey = "forwardSeconds";
    const std::string rewindSecondsKey = "rewindSeconds";
    const std::string defaultAudioFormat = "M4A";
    const std::string defaultAudioQuality = "Medium";
    const float defaultPlaybackSpeed = 1.0f;
    const int defaultForwardSeconds = 10;
    const int defaultRewindSeconds = 10;
    const std::string quickEmailKey = "quickEmail";

    // The stored speed; 1.0 when none (or 0) is stored.
    virtual float playbackSpeed() const;
    // The skip steps in whole seconds ("RewindSong", "ForwardSong"): what the settings sliders offer, 5
    // to 60 in steps of 5 (a stored value between steps goes to the nearest); 10 when none is stored or
    // the stored one lies outside that range.
    int rewindSongSeconds() const;
    int forwardSongSeconds() const;

    static constexpr int shortestSkipSeconds = 5;
    static constexpr int longestSkipSeconds = 60;
    static constexpr int skipStepSeconds = 5;

  private:
    AudioSettingsManager() = default;
    int skipSeconds(const char* key, int fallback) const;
};
