#include "platform/audio/AlsaPcm.h"

#include <mutex>

namespace {
void ignoreAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}
} // namespace

Result<AlsaPcmHandle> openAlsaPcm(const std::string& device, snd_pcm_stream_t stream, int mode) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(ignoreAlsaDiagnostic); });
    snd_pcm_t* opened = nullptr;
    if (int code = snd_pcm_open(&opened, device.c_str(), stream, mode); code < 0)
        return alsaError(stream == SND_PCM_STREAM_CAPTURE ? "Cannot open the ALSA capture device"
                                                          : "Cannot open the ALSA playback device",
                         device, code);
    return AlsaPcmHandle(opened);
}

Error alsaError(const std::string& action, const std::string& device, int code) {
    return Error{action + " \"" + device + "\": " + snd_strerror(code), code};
}
