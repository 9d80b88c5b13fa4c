#pragma once

#include "platform/foundation/Result.h"

#include <alsa/asoundlib.h>
#include <memory>
#include <string>

// An open ALSA PCM, closed with its owner; shared by capture and playback.
struct AlsaPcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using AlsaPcmHandle = std::unique_ptr<snd_pcm_t, AlsaPcmCloser>;

// Opens a device ("default", "hw:1,0", "null", ...) for a direction. ALSA's own diagnostics on stderr are
// silenced: the error carries its reason instead, in one console line.
Result<AlsaPcmHandle> openAlsaPcm(const std::string& device, snd_pcm_stream_t stream, int mode = 0);

// "ACTION "DEVICE": ALSA's reason", with ALSA's code.
Error alsaError(const std::string& action, const std::string& device, int code);
