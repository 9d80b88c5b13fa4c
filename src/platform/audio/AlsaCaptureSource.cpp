#include "platform/audio/AlsaCaptureSource.h"

#include "platform/audio/AlsaPcm.h"

namespace {
// A short period keeps a pause close to the moment it was asked for.
constexpr unsigned periodMicroseconds = 10000;
} // namespace

Result<std::unique_ptr<AlsaCaptureSource>> AlsaCaptureSource::open(const std::string& device,
                                                                   int sampleRate) {
    // Opened without waiting (this runs on the main thread): a device another program holds is refused at
    // once rather than waited for; reads then block as the capture thread wants.
    auto opened = openAlsaPcm(device, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (!opened) return opened.error();
    AlsaPcmHandle pcm = std::move(*opened);
    if (int code = snd_pcm_nonblock(pcm.get(), 0); code < 0)
        return alsaError("Cannot open the ALSA capture device", device, code);

    snd_pcm_hw_params_t* parameters = nullptr;
    snd_pcm_hw_params_alloca(&parameters);
    snd_pcm_hw_params_any(pcm.get(), parameters);
    unsigned channels = 1;
    unsigned rate = static_cast<unsigned>(sampleRate);
    unsigned period = periodMicroseconds;
    int code = snd_pcm_hw_params_set_access(pcm.get(), parameters, SND_PCM_ACCESS_RW_INTERLEAVED);
    if (code >= 0) code = snd_pcm_hw_params_set_format(pcm.get(), parameters, SND_PCM_FORMAT_S16);
    if (code >= 0 && snd_pcm_hw_params_set_channels(pcm.get(), parameters, 1) < 0) {
        channels = 2;
        code = snd_pcm_hw_params_set_channels(pcm.get(), parameters, 2);
    }
    if (code >= 0) code = snd_pcm_hw_params_set_rate_near(pcm.get(), parameters, &rate, nullptr);
    if (code >= 0) code = snd_pcm_hw_params_set_period_time_near(pcm.get(), parameters, &period, nullptr);
    if (code >= 0) code = snd_pcm_hw_params(pcm.get(), parameters);
    if (code < 0) return alsaError("Cannot set 16-bit capture on the ALSA device", device, code);
    if (rate != static_cast<unsigned>(sampleRate))
        return Error{"The ALSA device \"" + device + "\" cannot capture at " + std::to_string(sampleRate) +
                     " Hz"};
    if (code = snd_pcm_prepare(pcm.get()); code < 0)
        return alsaError("Cannot start the ALSA device", device, code);
    return std::unique_ptr<AlsaCaptureSource>(new AlsaCaptureSource(std::move(pcm), channels));
}

AlsaCaptureSource::AlsaCaptureSource(AlsaPcmHandle pcm, unsigned channels)
    : pcm_(std::move(pcm)), channels_(channels) {}

Result<std::size_t> AlsaCaptureSource::read(std::int16_t* frames, std::size_t maxFrames) {
    interleaved_.resize(maxFrames * channels_);
    std::int16_t* target = channels_ == 1 ? frames : interleaved_.data();
    snd_pcm_sframes_t got = snd_pcm_readi(pcm_.get(), target, maxFrames);
    // An overrun (the machine stalled, or nobody read during a pause) is recovered from; the gap is lost.
    if (got < 0 && snd_pcm_recover(pcm_.get(), static_cast<int>(got), 1) >= 0)
        got = snd_pcm_readi(pcm_.get(), target, maxFrames);
    if (got < 0)
        return Error{std::string("Capture from ALSA failed: ") + snd_strerror(static_cast<int>(got)),
                     static_cast<int>(got)};
    if (channels_ == 2) {
        for (snd_pcm_sframes_t frame = 0; frame < got; ++frame)
            frames[frame] =
                static_cast<std::int16_t>((interleaved_[2 * frame] + interleaved_[2 * frame + 1]) / 2);
    }
    return static_cast<std::size_t>(got);
}
