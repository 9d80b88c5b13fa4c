#pragma once

#include "platform/foundation/Result.h"
#include "platform/audio/Mp3FrameHeader.h"
#include "recording/Mp3InfoTag.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where things lie in an MP3 file that is to be continued: its first frame (the format a further stream
// must keep), the Info/Xing header in it, the whole frames (a cut-off last frame is not counted), and the
// ID3v1 tag at its end, which must stay at the end. A file a further stream cannot safely follow is refused
// with the reason: no layer III frame where the audio begins, a tag at the end other than ID3v1 (it would
// end up inside the recording), or an Info/Xing header over a stream that breaks off inside (its counts
// could not be made right).
//
// Reading walks every frame header of the file in blocks of a fixed size.
struct Mp3FileLayout {
    static Result<Mp3FileLayout> read(const std::string& path);

    // The first frame, which carries the Info/Xing header when there is one.
    Mp3FrameHeader firstFrame;
    // The first frame of sound: its rate, channels and bit rate are the stream's.
    Mp3FrameHeader firstAudioFrame;
    std::optional<Mp3InfoTag> infoTag;
    std::uint64_t streamStart = 0;
    // Where the last whole frame ends: a further stream begins here.
    std::uint64_t audioEnd = 0;
    std::uint64_t fileLength = 0;
    // Whole frames from streamStart to audioEnd, the header's frame among them.
    std::uint64_t wholeFrames = 0;
    // Of every byte after the first frame up to audioEnd.
    std::uint16_t musicChecksum = 0;
    // The 128 bytes of an ID3v1 tag at the end; empty without one.
    std::vector<std::uint8_t> id3v1Tag;
};
