#include "recording/TestCaptureSources.h"

#include "platform/audio/AudioSession.h"
#include "platform/audio/ToneCaptureSource.h"
#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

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

struct ClockedTone::Shared {
    std::atomic<bool> ending{false};
    std::atomic<bool> heldBack{false};
    std::atomic<std::uint64_t> handedOut{0};
    // The open source: when it was opened on the clock, and what it handed out.
    std::atomic<TimeInterval> openedAt{0};
    std::atomic<std::uint64_t> openHandedOut{0};
    std::atomic<int> sampleRate{16000};

    std::uint64_t framesDue() const {
        const double seconds = RunLoop::main().now() - openedAt.load();
        // A hair above, so a whole number of seconds on the clock never comes out one frame short.
        return seconds <= 0 ? 0 : static_cast<std::uint64_t>(std::floor(seconds * sampleRate.load() + 1e-6));
    }
};

namespace {

class ClockedToneSource final : public AudioCaptureSource {
  public:
    ClockedToneSource(std::shared_ptr<ClockedTone::Shared> shared, int sampleRate)
        : shared_(std::move(shared)), tone_(440, sampleRate, CapturePace::asFastAsPossible) {}
    Result<std::size_t> read(std::int16_t* frames, std::size_t maxFrames) override {
        while (true) {
            const std::uint64_t due = shared_->heldBack.load() ? 0 : shared_->framesDue();
            const std::uint64_t handed = shared_->openHandedOut.load();
            if (due > handed) {
                const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(maxFrames, due - handed));
                (void)tone_.read(frames, count); // a tone always reads
                shared_->openHandedOut += count;
                shared_->handedOut += count;
                // Wakes a test waiting for the microphone to catch up, so it looks at once.
                if (handed + count == due) RunLoop::main().post([] {});
                return count;
            }
            if (shared_->ending.load()) return std::size_t{0};
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }

  private:
    std::shared_ptr<ClockedTone::Shared> shared_;
    ToneCaptureSource tone_;
};

} // namespace

ClockedTone::ClockedTone() : shared_(std::make_shared<Shared>()) {}

AudioCaptureSourceFactory ClockedTone::factory() const {
    return [shared = shared_](int sampleRate) -> Result<std::unique_ptr<AudioCaptureSource>> {
        shared->sampleRate = sampleRate;
        shared->openedAt = RunLoop::main().now();
        shared->openHandedOut = 0;
        return std::unique_ptr<AudioCaptureSource>(new ClockedToneSource(shared, sampleRate));
    };
}

void ClockedTone::endWhenCaughtUp() {
    shared_->ending = true;
}
void ClockedTone::keepGoing() {
    shared_->ending = false;
}
void ClockedTone::holdBack() {
    shared_->heldBack = true;
}
void ClockedTone::release() {
    shared_->heldBack = false;
}
std::uint64_t ClockedTone::framesHandedOut() const {
    return shared_->handedOut.load();
}
bool ClockedTone::caughtUp() const {
    return shared_->openHandedOut.load() >= shared_->framesDue();
}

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
