#pragma once

#include "platform/audio/AudioCaptureSource.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSessionNotifications.h"

#include <memory>
#include <mutex>

enum class AudioSessionCategory { none, recordAudio, playback };
enum class AudioSessionMode { defaultMode };
// Options of a category, as bits.
using AudioSessionCategoryOptions = unsigned;
inline constexpr AudioSessionCategoryOptions AudioSessionCategoryOptionMixWithOthers = 0x1;
inline constexpr AudioSessionCategoryOptions AudioSessionCategoryOptionDuckOthers = 0x2;
inline constexpr AudioSessionCategoryOptions AudioSessionCategoryOptionInterruptSpokenAudioAndMixWithOthers =
    0x11;

// The process's audio session: whether it is active, what it is for, which input it records from and
// which output players sound through. The input and the output are chosen once at start-up (the device's
// --mic and --speaker); without a choice the input is ALSA's "default" and the output ALSA's "default",
// or the null output where there is no sound card. It also posts its interruption and route-change
// notifications (AudioSessionNotifications.h), which the device can cause by command.
//
// Protocol: an input source is opened only while the session is active with a category that records; an
// output opens whatever the category. Safe from any thread; notifications are posted on the main thread
// (from another thread they are handed to the main queue).
class AudioSession {
  public:
    static AudioSession& sharedInstance();

    void setActive(bool active);
    bool isActive() const;
    void setCategory(AudioSessionCategory category, AudioSessionMode mode = AudioSessionMode::defaultMode,
                     AudioSessionCategoryOptions options = 0);
    AudioSessionCategory category() const;
    AudioSessionMode mode() const;
    AudioSessionCategoryOptions categoryOptions() const;

    void setInputSourceFactory(AudioCaptureSourceFactory factory);
    Result<std::unique_ptr<AudioCaptureSource>> openInputSource(int sampleRate) const;

    void setOutputFactory(AudioOutputFactory factory);
    Result<std::unique_ptr<AudioOutput>> openOutput(PCMFormat format) const;

    void postInterruption(AudioSessionInterruptionType type, AudioSessionInterruptionOptions options = 0);
    void postRouteChange(AudioSessionRouteChangeReason reason);

  private:
    AudioSession();

    mutable std::mutex mutex_;
    bool active_ = false;
    AudioSessionCategory category_ = AudioSessionCategory::none;
    AudioSessionMode mode_ = AudioSessionMode::defaultMode;
    AudioSessionCategoryOptions options_ = 0;
    AudioCaptureSourceFactory inputSourceFactory_;
    AudioOutputFactory outputFactory_;
};
