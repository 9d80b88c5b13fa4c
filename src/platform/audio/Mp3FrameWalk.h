#pragma once

#include "platform/audio/MediaContentEnd.h"

#include <cstdint>
#include <functional>
#include <string>

// One frame of an MPEG audio layer III stream, as its four header bytes tell it.
struct Mp3Frame {
    // Where the frame starts in the file.
    std::int64_t position = 0;
    int bytes = 0;
    int samples = 0;
    int sampleRate = 0;
    std::uint8_t header[4] = {};
};

// Walks the layer III frames of a file laid end to end from the byte first to the file's last byte (or to
// the zeros that end it, MediaContentEnd.h), reading their headers alone (the file in large blocks, no
// decoding), and hands each to onFrame in order. False when the walk cannot reach the end that way: the file
// cannot be read, or holds anything else where a frame should start (a tag, junk, another layer, a
// free-format frame, whose header does not tell its length, a frame cut short by the end), or onFrame
// returned false. contentEnd, where given, is the end of content found in the file before, taken while the
// file is unchanged.
bool walkMp3Frames(const std::string& path, std::int64_t first,
                   const std::function<bool(const Mp3Frame&)>& onFrame,
                   const FoundContentEnd* contentEnd = nullptr);
