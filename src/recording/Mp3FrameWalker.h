#pragma once

#include "platform/audio/Mp3FrameHeader.h"

#include <array>
#include <cstdint>
#include <span>

// Follows an MP3 stream from frame header to frame header as its bytes go by, in pieces of any size, and
// counts the frames that are there whole. Memory of one header; no I/O.
//
// Protocol: feed() the stream's bytes in order from a frame header on; read the counts at any time. Bytes
// where no frame header stands end the walk (lostStep says so); what came before stays counted.
class Mp3FrameWalker {
  public:
    void feed(std::span<const std::uint8_t> bytes);

    std::uint64_t wholeFrames() const { return wholeFrames_; }
    // Bytes from the start of the stream to the end of its last whole frame.
    std::uint64_t wholeFramesEnd() const { return wholeFramesEnd_; }
    std::uint64_t bytesFed() const { return bytesFed_; }
    bool lostStep() const { return lostStep_; }

    // What the whole frames from the firstMeasured-th on (0: all) are made of, to tell a stream of one bit
    // rate from one whose frames vary, and its average rate. Set before the first feed().
    void measureFrom(std::uint64_t firstMeasured) { firstMeasured_ = firstMeasured; }
    std::uint64_t measuredFrames() const { return measuredFrames_; }
    std::uint64_t measuredBytes() const { return measuredBytes_; }
    bool bitRateVaries() const { return lowestBitRate_ != highestBitRate_; }

  private:
    std::uint64_t bytesFed_ = 0;
    std::uint64_t nextHeader_ = 0;
    std::array<std::uint8_t, Mp3FrameHeader::size> header_{};
    std::size_t headerBytes_ = 0;
    std::uint64_t frameEnd_ = 0;
    std::uint64_t wholeFrames_ = 0;
    std::uint64_t wholeFramesEnd_ = 0;
    bool lostStep_ = false;
    int frameBitRate_ = 0;
    std::uint64_t firstMeasured_ = 0;
    std::uint64_t measuredFrames_ = 0;
    std::uint64_t measuredBytes_ = 0;
    int lowestBitRate_ = 0;
    int highestBitRate_ = 0;
};
