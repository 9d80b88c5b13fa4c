#pragma once

#include "platform/audio/AlsaPcm.h"
#include "platform/audio/AudioOutput.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Plays through an ALSA device ("default", a named one such as "hw:1,0", or "null", which takes
// everything at once), letting ALSA convert the rate and channels where the card needs it. A thread of
// its own pulls one period at a time and writes it, so the sound card sets the pace; about 0.1 s is
// queued ahead of what is heard. stop() returns within one wait of 20 ms.
class AlsaAudioOutput final : public AudioOutput {
  public:
    static constexpr const char* defaultDevice = "default";

    static Result<std::unique_ptr<AlsaAudioOutput>> open(const std::string& device, PCMFormat format);
    ~AlsaAudioOutput() override;
    AlsaAudioOutput(const AlsaAudioOutput&) = delete;
    AlsaAudioOutput& operator=(const AlsaAudioOutput&) = delete;

    PCMFormat format() const override { return format_; }
    void start(RenderCallback render, EndCallback ended) override;
    void stop() override;
    std::uint64_t framesPlayed() const override { return framesPlayed_.load(); }

  private:
    AlsaAudioOutput(AlsaPcmHandle pcm, std::string device, PCMFormat format, std::size_t periodFrames);

    // The output thread: pulls, writes and plays out the end until the sound ends or stop() asks.
    void play(const RenderCallback& render, const EndCallback& ended);
    // Counts as heard what was written in this run and is no longer queued.
    void noteHeard(std::uint64_t writtenThisRun);
    // Waits up to the time or until stop() asks; true when it asked.
    bool waitForStop(std::chrono::milliseconds time);

    AlsaPcmHandle pcm_;
    std::string device_;
    PCMFormat format_;
    std::size_t periodFrames_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable stopAsked_;
    bool stopRequested_ = false;
    // Heard in the runs before this one; written only while no output thread runs.
    std::uint64_t framesHeardBefore_ = 0;
    std::atomic<std::uint64_t> framesPlayed_{0};
};
