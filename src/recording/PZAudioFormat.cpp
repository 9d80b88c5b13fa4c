#include "recording/PZAudioFormat.h"

std::optional<PZAudioFormat> PZAudioFormatWithRawValue(int rawValue) {
    if (rawValue < static_cast<int>(PZAudioFormat::wave) || rawValue > static_cast<int>(PZAudioFormat::mp3))
        return std::nullopt;
    return static_cast<PZAudioFormat>(rawValue);
}
