#include "support/HeardSound.h"

#include "platform/audio/AudioOutputFactories.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/NullAudioOutput.h"

#include <mutex>

struct HeardSound::State {
    mutable std::mutex mutex;
    std::vector<std::int16_t> samples;
    PCMFormat format;
    std::size_t opened = 0;
    std::size_t openNow = 0;
};

namespace {

class ListeningOutput final : public AudioOutput {
  public:
    ListeningOutput(PCMFormat format, std::shared_ptr<HeardSound::State> state)
        : inner_(format), state_(std::move(state)) {
        std::lock_guard lock(state_->mutex);
        state_->format = format;
        ++state_->opened;
        ++state_->openNow;
    }
    ~ListeningOutput() override {
        std::lock_guard lock(state_->mutex);
        --state_->openNow;
    }

    PCMFormat format() const override { return inner_.format(); }
    void start(RenderCallback render, EndCallback ended) override {
        const auto channels = static_cast<std::size_t>(format().channels);
        inner_.start(
            [render = std::move(render), state = state_, channels](std::int16_t* frames,
                                                                   std::size_t maxFrames) {
                const std::size_t got = render(frames, maxFrames);
                std::lock_guard lock(state->mutex);
                state->samples.insert(state->samples.end(), frames, frames + got * channels);
                return got;
            },
            std::move(ended));
    }
    void stop() override { inner_.stop(); }
    std::uint64_t framesPlayed() const override { return inner_.framesPlayed(); }

  private:
    NullAudioOutput inner_;
    std::shared_ptr<HeardSound::State> state_;
};

} // namespace

HeardSound::HeardSound() : state_(std::make_shared<State>()) {
    AudioSession::sharedInstance().setOutputFactory(
        [state = state_](PCMFormat format) -> Result<std::unique_ptr<AudioOutput>> {
            return std::unique_ptr<AudioOutput>(std::make_unique<ListeningOutput>(format, state));
        });
}

HeardSound::~HeardSound() {
    AudioSession::sharedInstance().setOutputFactory(nullOutputFactory());
}

std::vector<std::int16_t> HeardSound::samples() const {
    std::lock_guard lock(state_->mutex);
    return state_->samples;
}

PCMFormat HeardSound::format() const {
    std::lock_guard lock(state_->mutex);
    return state_->format;
}

std::size_t HeardSound::outputsOpened() const {
    std::lock_guard lock(state_->mutex);
    return state_->opened;
}

std::size_t HeardSound::outputsOpenNow() const {
    std::lock_guard lock(state_->mutex);
    return state_->openNow;
}
