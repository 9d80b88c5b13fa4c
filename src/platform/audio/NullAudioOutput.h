#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/foundation/Clock.h"

#include <atomic>
#include <memory>
#include <vector>

class NSTimer;

// Plays nowhere, at the pace of the main run loop's clock: a repeating timer on the main run loop pulls,
// at each tick, the frames that have come due since start(). Under a manual clock a file plays exactly
// as fast as the clock is advanced, so tests never wait; the device uses it without a sound card. What
// is pulled counts as heard at once, so the end callback runs at the tick that pulls the end, on the
// main thread.
class NullAudioOutput final : public AudioOutput {
  public:
    // How often the timer pulls; what came due in between is pulled at once.
    static constexpr TimeInterval pullInterval = 0.02;

    explicit NullAudioOutput(PCMFormat format);
    ~NullAudioOutput() override;
    NullAudioOutput(const NullAudioOutput&) = delete;
    NullAudioOutput& operator=(const NullAudioOutput&) = delete;

    PCMFormat format() const override { return format_; }
    void start(RenderCallback render, EndCallback ended) override;
    void stop() override;
    std::uint64_t framesPlayed() const override { return framesPlayed_.load(); }

  private:
    void pullDueFrames();

    PCMFormat format_;
    RenderCallback render_;
    EndCallback ended_;
    std::shared_ptr<NSTimer> timer_;
    TimeInterval startTime_ = 0;
    std::uint64_t pulledSinceStart_ = 0;
    std::atomic<std::uint64_t> framesPlayed_{0};
    std::vector<std::int16_t> block_;
};
