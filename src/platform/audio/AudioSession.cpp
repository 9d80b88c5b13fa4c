#include "platform/audio/AudioSession.h"

#include "platform/audio/AlsaCaptureSource.h"

AudioSession& AudioSession::sharedInstance() {
    static AudioSession session;
    return session;
}

AudioSession::AudioSession()
    : inputSourceFactory_([](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
          auto source = AlsaCaptureSource::open(AlsaCaptureSource::defaultDevice, sampleRate);
          if (!source) return source.error();
          return std::unique_ptr<AudioCaptureSource>(std::move(*source));
      }) {}

void AudioSession::setActive(bool active) {
    std::lock_guard lock(mutex_);
    active_ = active;
}

void AudioSession::setCategory(AudioSessionCategory category) {
    std::lock_guard lock(mutex_);
    category_ = category;
}

void AudioSession::setInputSourceFactory(AudioCaptureSourceFactory factory) {
    std::lock_guard lock(mutex_);
    inputSourceFactory_ = std::move(factory);
}

Result<std::unique_ptr<AudioCaptureSource>> AudioSession::openInputSource(int sampleRate) const {
    AudioCaptureSourceFactory factory;
    {
        std::lock_guard lock(mutex_);
        if (!active_ || category_ != AudioSessionCategory::recordAudio)
            return Error{"The audio session is not active for recording"};
        factory = inputSourceFactory_;
    }
    return factory(sampleRate);
}
