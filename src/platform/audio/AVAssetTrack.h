#pragma once

#include <string>
#include <vector>

// The stream description of one format of a track.
struct AudioStreamBasicDescription {
    double mSampleRate = 0;
    unsigned mChannelsPerFrame = 0;
};

inline const std::string AVMediaTypeAudio = "soun";

// One track of an asset: its media type and the descriptions of its formats.
struct AVAssetTrack {
    std::string mediaType;
    int trackID = 0;
    std::vector<AudioStreamBasicDescription> formatDescriptions;
};
