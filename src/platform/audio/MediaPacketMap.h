#pragma once

#include <cstdint>
#include <vector>

// Where the packets of a file's first audio stream lie, read from the packets alone (no decoding), so a
// decoder can start part-way through the file at an exact sample. Counted in the stream's own ticks from
// the start of its first packet.
struct MediaPacketMap {
    // Every few packets: where one starts in the file and the tick at which its samples start.
    struct Entry {
        std::int64_t bytePosition = 0;
        std::int64_t tick = 0;
    };

    // The length of a tick in seconds: the stream's time base.
    int timeBaseNumerator = 1;
    int timeBaseDenominator = 1;
    // The length of every packet added up.
    std::int64_t totalTicks = 0;
    // Frames the decoder leaves out at the start (the encoder's delay) and at the end (its padding).
    std::int64_t leadingSkippedFrames = 0;
    std::int64_t trailingDiscardedFrames = 0;
    std::vector<Entry> entries;
    // An MP3 stream in one format from end to end: only then is a decoder started part-way through it
    // (a few frames early, for the bits a frame borrows from those before it) sample for sample what one
    // pass from the start gives.
    bool decodableInParts = false;

    double seconds() const {
        return static_cast<double>(totalTicks) * timeBaseNumerator / timeBaseDenominator;
    }
};
