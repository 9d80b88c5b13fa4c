#pragma once

#include "platform/audio/AudioStreamBasicDescription.h"

#include <string>
#include <vector>

inline constexpr char AVMediaTypeAudio[] = "soun";

// One track of an asset: its media type and the descriptions of its formats.
struct AVAssetTrack {
    std::string mediaType;
    int trackID = 0;
    std::vector<AudioStreamBasicDescription> formatDescriptions;
};
