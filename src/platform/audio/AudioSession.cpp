#include "platform/audio/AudioSession.h"

#include "platform/audio/AlsaAudioOutput.h"
#include "platform/audio/AlsaCaptureSource.h"
#include "platform/audio/AudioOutputFactories.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Shared.h"

namespace {
// On the main thread, where observers expect it.
void postOnMainThread(const std::string& name, const void* session, nlohmann::json userInfo) {
    auto post = [name, session, userInfo = std::move(userInfo)] {
        NSNotificationCenter::defaultCenter().postNotificationName(name, session, userInfo);
    };
    if (RunLoop::main().isMainThread()) {
        post();
    } else {
        DispatchQueue::main().async(post);
    }
}
} // namespace

AudioSession& AudioSession::sharedInstance() {
    static Shared<AudioSession> session(new AudioSession());
    return *session;
}

AudioSession::AudioSession()
    : inputSourceFactory_([](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
          auto source = AlsaCaptureSource::open(AlsaCaptureSource::defaultDevice, sampleRate);
          if (!source) return source.error();
          return std::unique_ptr<AudioCaptureSource>(std::move(*source));
      }),
      outputFactory_(alsaOutputFactory(AlsaAudioOutput::defaultDevice)) {}

void AudioSession::setActive(bool active) {
    std::lock_guard lock(mutex_);
    active_ = active;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(mutex_);
    return active_;
}

void AudioSession::setCategory(AudioSessionCategory category, AudioSessionMode mode,
                               AudioSessionCategoryOptions options) {
    std::lock_guard lock(mutex_);
    category_ = category;
    mode_ = mode;
    options_ = options;
}

AudioSessionCategory AudioSession::category() const {
    std::lock_guard lock(mutex_);
    return category_;
}

AudioSessionMode AudioSession::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

AudioSessionCategoryOptions AudioSession::categoryOptions() const {
    std::lock_guard lock(mutex_);
    return options_;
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

void AudioSession::setOutputFactory(AudioOutputFactory factory) {
    std::lock_guard lock(mutex_);
    outputFactory_ = std::move(factory);
}

Result<std::unique_ptr<AudioOutput>> AudioSession::openOutput(PCMFormat format) const {
    AudioOutputFactory factory;
    {
        std::lock_guard lock(mutex_);
        factory = outputFactory_;
    }
    return factory(format);
}

void AudioSession::postInterruption(AudioSessionInterruptionType type,
                                    AudioSessionInterruptionOptions options) {
    nlohmann::json userInfo = {{AVAudioSessionInterruptionTypeKey, static_cast<unsigned>(type)}};
    if (type == AudioSessionInterruptionType::ended) userInfo[AVAudioSessionInterruptionOptionKey] = options;
    postOnMainThread(AVAudioSessionInterruptionNotification, this, std::move(userInfo));
}

void AudioSession::postRouteChange(AudioSessionRouteChangeReason reason) {
    postOnMainThread(AVAudioSessionRouteChangeNotification, this,
                     {{AVAudioSessionRouteChangeReasonKey, static_cast<unsigned>(reason)}});
}
