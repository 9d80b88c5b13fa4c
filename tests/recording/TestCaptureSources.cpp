#include "recording/TestCaptureSources.h"

#include "platform/audio/AudioSession.h"
#include "platform/audio/ToneCaptureSource.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>

namespace {

constexpr std::uint64_t chunkFrames = 1600;

class CountingSource final : public AudioCaptureSource {
  public:
    explicit CountingSource(std::shared_ptr<std::atomic<std::uint64_t>> produced)
        : produced_(std::move(produced)) {}
    Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override {
        const std::uint64_t first = produced_->load();
        for (std::size_t index = 0; index < maxFrames; ++index)
            frames[index] = static_cast<std::int16_t>((first + index) % 32768);
        produced_->fetch_add(maxFrames);
        // Wakes a test waiting on the main run loop once per chunk's worth of frames.
        if (first / chunkFrames != (first + maxFrames) / chunkFrames) RunLoop::main().post([] {});
        return maxFrames;
    }

  private:
    std::shared_ptr<std::atomic<std::uint64_t>> produced_;
};

class FiniteToneSource final : public AudioCaptureSource {
  public:
    FiniteToneSource(int sampleRate, std::uint64_t frames,
                     std::shared_ptr<std::atomic<std::uint64_t>> produced)
        : tone_(440, sampleRate, CapturePace::asFastAsPossible), left_(frames),
          produced_(std::move(produced)) {}
    Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(maxFrames, left_));
        if (count > 0) (void)tone_.read(frames, count); // a tone always reads
        left_ -= count;
        produced_->fetch_add(count);
        return count;
    }

  private:
    ToneCaptureSource tone_;
    std::uint64_t left_;
    std::shared_ptr<std::atomic<std::uint64_t>> produced_;
};

} // namespace

std::vector<std::int16_t> toneFrames(std::size_t frames) {
    ToneCaptureSource source(440, 16000, CapturePace::asFastAsPossible);
    std::vector<std::int16_t> samples(frames);
    if (frames > 0) (void)source.read(samples.data(), frames); // a tone always reads
    return samples;
}

AudioCaptureSourceFactory countingSourceFactory(std::shared_ptr<std::atomic<std::uint64_t>> produced) {
    return [produced](int) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(new CountingSource(produced));
    };
}

AudioCaptureSourceFactory finiteToneFactory(std::uint64_t frames,
                                            std::shared_ptr<std::atomic<std::uint64_t>> produced) {
    return [frames, produced](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        return std::unique_ptr<AudioCaptureSource>(new FiniteToneSource(sampleRate, frames, produced));
    };
}

AudioCaptureSourceFactory missingInputFactory() {
    return [](int) -> Result<std::unique_ptr<AudioCaptureSource>> { return Error{"No microphone"}; };
}

void useInput(AudioCaptureSourceFactory factory) {
    AudioSession::sharedInstance().setInputSourceFactory(std::move(factory));
}
