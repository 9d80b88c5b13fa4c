#pragma once

#include "platform/audio/AudioCaptureSource.h"

#include <memory>
#include <mutex>

enum class AudioSessionCategory { none, recordAudio };

// The process's audio session: whether it is active, what it is for, and which input it records from.
// The input is chosen once at start-up (the device's --mic); without a choice it is ALSA's "default".
//
// Protocol: an input source is opened only while the session is active with a category that records.
// Safe from any thread.
class AudioSession {
  public:
    static AudioSession& sharedInstance();

    void setActive(bool active);
    void setCategory(AudioSessionCategory category);

    void setInputSourceFactory(AudioCaptureSourceFactory factory);
    Result<std::unique_ptr<AudioCaptureSource>> openInputSource(int sampleRate) const;

  private:
    AudioSession();

    mutable std::mutex mutex_;
    bool active_ = false;
    AudioSessionCategory category_ = AudioSessionCategory::none;
    AudioCaptureSourceFactory inputSourceFactory_;
};
