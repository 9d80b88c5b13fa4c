/*
 * Walks the stream as its pieces arrive: it gathers the next frame header's bytes, even across
 * pieces, parses them to learn where that frame ends, and counts the frame once the bytes fed
 * reach that end, then moves on to the header there.
 */
#include "recording/Mp3FrameWalker.h"

#include <algorithm>

void Mp3FrameWalker::feed(std::span<const std::uint8_t> bytes) {
    // The stream offset of this piece's first byte, used to index into bytes.
    const std::uint64_t start = bytesFed_;
    bytesFed_ += bytes.size();
    while (!lostStep_) {
        if (headerBytes_ == header_.size()) {
            // The header is read: the frame is whole once the stream reaches its end.
            if (bytesFed_ < frameEnd_) return;
            if (wholeFrames_ >= firstMeasured_) {
                lowestBitRate_ =
                    measuredFrames_ == 0 ? frameBitRate_ : std::min(lowestBitRate_, frameBitRate_);
                highestBitRate_ = std::max(highestBitRate_, frameBitRate_);
                ++measuredFrames_;
                measuredBytes_ += frameEnd_ - nextHeader_;
            }
            ++wholeFrames_;
            wholeFramesEnd_ = frameEnd_;
            nextHeader_ = frameEnd_;
            headerBytes_ = 0;
            continue;
        }
        // Every header byte before this piece was taken when it went by.
        while (headerBytes_ < header_.size() && nextHeader_ + headerBytes_ < bytesFed_) {
            header_[headerBytes_] = bytes[static_cast<std::size_t>(nextHeader_ + headerBytes_ - start)];
            ++headerBytes_;
        }
        // A header split across pieces waits for the next feed().
        if (headerBytes_ < header_.size()) return;
        const auto header = Mp3FrameHeader::parse(header_.data());
        if (!header) {
            // Stays set, so later feeds only count bytes.
            lostStep_ = true;
            return;
        }
        frameEnd_ = nextHeader_ + header->frameLength;
        frameBitRate_ = header->bitRate;
    }
}
