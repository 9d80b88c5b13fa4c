#pragma once

#include "platform/audio/Mp3FrameHeader.h"
#include "platform/foundation/Result.h"
#include "recording/Mp3InfoTag.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where things lie in an MP3 file that is to be continued: its first frame (the format a further stream
// must keep), the Info/Xing header in it, the whole frames (a cut-off last frame is not counted), their
// average bit rate, and the tags at its end, which must stay at the end: an ID3v1 tag (with an extended
// "TAG+" block before it), and an ID3v2 tag before those, with its footer or without. A file a further
// stream cannot safely follow is refused with the reason: no layer III frame where the audio begins, a tag
// at the end that cannot be kept last (APE, Lyrics3, or one too large), or an Info/Xing header over a stream
// that breaks off inside or ends in something that is not MP3 audio (its counts could not be made right).
//
// Where the Info/Xing header's LAME extension states counts that are true, the layout is taken from the
// header and the tail alone: the stated bytes end exactly where the tags begin, a whole frame of the
// stream's format ends there after another, and the stated frames fit the stated bytes at the stream's one
// bit rate, as its "Info" mark says. Otherwise (no such header, a silent one, counts that disagree, a varying
// bit rate, which only a walk can average) reading walks every frame header of the file in blocks of a fixed
// size.
//
// Zeros that end the file (a crash, a preallocated copy) are no audio: the audio ends where the frames
// before them stop, found as the media reader finds the end of a file's content (MediaContentEnd.h: holes
// passed over, zeros read once from the end, and once between the two when the media reader looks at the
// same file meanwhile), and nothing past the bound the media reader reads to is read. A continuation writes
// from there (zerosAfterAudio), the zeros cut off.
struct Mp3FileLayout {
    static Result<Mp3FileLayout> read(const std::string& path);
    // The layout from the header and the tail only: none where those are not true (read walks then).
    static Result<std::optional<Mp3FileLayout>> readFromHeader(const std::string& path);
    // The layout from a walk of every frame, whatever the header states.
    static Result<Mp3FileLayout> readByWalking(const std::string& path);

    // Whether this layout, read earlier, still describes the file at path, which is the one open as
    // opened: the same length, and the same first frame and bytes from the audio's end on (all a
    // continuation writes over or moves).
    Result<bool> describes(const std::string& path, int opened) const;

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
    // Of every byte after the first frame up to audioEnd, where the Info/Xing/VBRI header could state it
    // (0 without one).
    std::uint16_t musicChecksum = 0;
    // kbit/s over the frames of sound, when their bit rates vary (a VBR stream); none at one bit rate.
    std::optional<double> averageBitRate;
    // The tags at the end, as they are (ID3v2, "TAG+", ID3v1); empty without any.
    std::vector<std::uint8_t> trailingTags;
    // What lies between audioEnd and the tags: the part of a frame a recording cut short left; empty
    // without one.
    std::vector<std::uint8_t> cutOffFrame;
    // The zeros from audioEnd to the file's end, as a crash or a preallocated copy leaves them: no audio, so
    // a further stream replaces them. 0 without any; with them there is no cut-off frame and no tag.
    std::uint64_t zerosAfterAudio = 0;
    // How many of those zeros describes() and a backup look at: a continuation's first frame lands there.
    static constexpr std::uint64_t zerosLookedAt = 4096;
    // The length a decoder gives, as the true header states it; none when the layout came from a walk.
    std::optional<double> statedSeconds;

  private:
    static Result<std::optional<Mp3FileLayout>> readLayout(const std::string& path, bool fromHeader,
                                                           bool walk);
};
