#include "recording/PZAudioQuality.h"

std::optional<PZAudioQuality> PZAudioQualityWithRawValue(int rawValue) {
    if (rawValue < static_cast<int>(PZAudioQuality::lowK) ||
        rawValue > static_cast<int>(PZAudioQuality::extraHighK))
        return std::nullopt;
    return static_cast<PZAudioQuality>(rawValue);
}
