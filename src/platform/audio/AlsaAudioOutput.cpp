#include "platform/audio/AlsaAudioOutput.h"

#include <algorithm>
#include <vector>

namespace {
// How much sound is queued ahead of what is heard: enough to ride out a busy moment of the machine,
// short enough that a pause or a seek is heard at once.
constexpr unsigned latencyMicroseconds = 100000;
// How long the thread waits for room (or for the end to be heard) before it looks at stop() again.
constexpr int waitMilliseconds = 20;
} // namespace

Result<std::unique_ptr<AlsaAudioOutput>> AlsaAudioOutput::open(const std::string& device, PCMFormat format) {
    if (format.sampleRate <= 0 || format.channels <= 0)
        return Error{"Cannot play sound of " + std::to_string(format.channels) + " channels at " +
                     std::to_string(format.sampleRate) + " Hz"};
    auto opened = openAlsaPcm(device, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (!opened) return opened.error();
    AlsaPcmHandle pcm = std::move(*opened);
    if (int code = snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED,
                                      static_cast<unsigned>(format.channels),
                                      static_cast<unsigned>(format.sampleRate), 1, latencyMicroseconds);
        code < 0)
        return alsaError("Cannot set 16-bit playback on the ALSA device", device, code);
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    if (int code = snd_pcm_get_params(pcm.get(), &bufferFrames, &periodFrames); code < 0 || periodFrames == 0)
        return alsaError("Cannot read the playback settings of the ALSA device", device,
                         code < 0 ? code : -EINVAL);
    return std::unique_ptr<AlsaAudioOutput>(
        new AlsaAudioOutput(std::move(pcm), device, format, static_cast<std::size_t>(periodFrames)));
}

AlsaAudioOutput::AlsaAudioOutput(AlsaPcmHandle pcm, std::string device, PCMFormat format,
                                 std::size_t periodFrames)
    : pcm_(std::move(pcm)), device_(std::move(device)), format_(format), periodFrames_(periodFrames) {}

AlsaAudioOutput::~AlsaAudioOutput() {
    stop();
}

void AlsaAudioOutput::start(RenderCallback render, EndCallback ended) {
    stop();
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = false;
    }
    thread_ =
        std::thread([this, render = std::move(render), ended = std::move(ended)] { play(render, ended); });
}

void AlsaAudioOutput::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    stopAsked_.notify_all();
    thread_.join();
    // What is queued but not heard is dropped; the device is ready for the next start.
    snd_pcm_drop(pcm_.get());
    snd_pcm_prepare(pcm_.get());
    framesHeardBefore_ = framesPlayed_.load();
}

bool AlsaAudioOutput::waitForStop(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return stopAsked_.wait_for(lock, time, [this] { return stopRequested_; });
}

void AlsaAudioOutput::noteHeard(std::uint64_t writtenThisRun) {
    snd_pcm_sframes_t queued = 0;
    // After an underrun nothing is queued any more.
    if (snd_pcm_delay(pcm_.get(), &queued) < 0 || queued < 0) queued = 0;
    const std::uint64_t heard =
        writtenThisRun - std::min<std::uint64_t>(writtenThisRun, static_cast<std::uint64_t>(queued));
    const std::uint64_t total = framesHeardBefore_ + heard;
    if (total > framesPlayed_.load()) framesPlayed_.store(total);
}

void AlsaAudioOutput::play(const RenderCallback& render, const EndCallback& ended) {
    const auto channels = static_cast<std::size_t>(format_.channels);
    std::vector<std::int16_t> period(periodFrames_ * channels);
    std::size_t pending = 0;
    std::size_t offset = 0;
    std::uint64_t written = 0;
    bool soundEnded = false;
    while (!waitForStop(std::chrono::milliseconds(0))) {
        if (pending == 0 && !soundEnded) {
            pending = render(period.data(), periodFrames_);
            offset = 0;
            soundEnded = pending < periodFrames_;
        }
        if (pending == 0) {
            // Everything is written: a card that has not started yet (less than its buffer was written)
            // starts now, and the end is reported once the last frame is heard.
            if (snd_pcm_state(pcm_.get()) == SND_PCM_STATE_PREPARED && written > 0) snd_pcm_start(pcm_.get());
            noteHeard(written);
            if (framesPlayed_.load() >= framesHeardBefore_ + written) {
                ended(std::nullopt);
                return;
            }
            if (waitForStop(std::chrono::milliseconds(waitMilliseconds))) break;
            continue;
        }
        const snd_pcm_sframes_t count =
            snd_pcm_writei(pcm_.get(), period.data() + offset * channels, pending);
        if (count == -EAGAIN) {
            snd_pcm_wait(pcm_.get(), waitMilliseconds);
            continue;
        }
        if (count < 0) {
            // An underrun (the machine stalled) is recovered from; anything else ends the sound here.
            if (snd_pcm_recover(pcm_.get(), static_cast<int>(count), 1) >= 0) continue;
            ended(alsaError("Playback on the ALSA device failed", device_, static_cast<int>(count)));
            return;
        }
        offset += static_cast<std::size_t>(count);
        pending -= static_cast<std::size_t>(count);
        written += static_cast<std::uint64_t>(count);
        noteHeard(written);
    }
    noteHeard(written);
}
