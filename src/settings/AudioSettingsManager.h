#pragma once

#include <string>

// Key names and defaults of the audio settings; the player reads its speed and skip-back step here.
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
    // The skip-back step in whole seconds; 10 when none (or 0) is stored.
    int rewindSongSeconds() const;

  private:
    AudioSettingsManager() = default;
};
