/*
 * Mp3FrameWalker must count the frames that ffprobe finds in an encoded tone, whatever piece sizes
 * the stream is fed in, with its end equal to the stream's length. A stream cut ten bytes short
 * loses exactly its last frame. Three bytes inserted before that frame make the walker lose step
 * without counting more frames.
 */
#include "recording/Mp3FrameWalker.h"

#include "recording/Mp3Encoder.h"
#include "recording/Mp3Probe.h"
#include "recording/TestCaptureSources.h"
#include "support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// A stream of LAME's, fed in pieces of any size, counts the frames ffprobe finds; a cut-off last frame
// and bytes where no frame begins are not counted.
TEST(Mp3FrameWalkerTest, CountsTheWholeFramesOfAStreamFedInPiecesOfAnySize) {
    auto encoder = Mp3Encoder::make(Mp3EncoderSettings{});
    ASSERT_TRUE(encoder);
    Data stream = *(*encoder)->encode(toneFrames(16000));
    const Data rest = *(*encoder)->flush();
    stream.insert(stream.end(), rest.begin(), rest.end());
    TemporaryFolder folder;
    std::ofstream(folder.file("tone.mp3"), std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    const std::size_t frames = frameBitRates(folder.file("tone.mp3")).size();
    ASSERT_GT(frames, 20u);

    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1000}, stream.size()}) {
        SCOPED_TRACE(piece);
        Mp3FrameWalker walker;
        // The final piece is cut to the bytes that remain.
        for (std::size_t offset = 0; offset < stream.size(); offset += piece)
            walker.feed(std::span(stream).subspan(offset, std::min(piece, stream.size() - offset)));
        EXPECT_EQ(walker.wholeFrames(), frames);
        EXPECT_EQ(walker.wholeFramesEnd(), stream.size());
        EXPECT_FALSE(walker.lostStep());
    }

    Mp3FrameWalker cut;
    cut.feed(std::span(stream).first(stream.size() - 10));
    // The last ten bytes belong to the last frame, so that frame is incomplete and uncounted, and
    // the whole frames end before the cut.
    EXPECT_EQ(cut.wholeFrames(), frames - 1);
    EXPECT_LT(cut.wholeFramesEnd(), stream.size() - 10);

    Mp3FrameWalker junk;
    Data withJunk = stream;
    // The uncut stream's last frame begins at the cut walker's wholeFramesEnd(), so the junk lands
    // just before that frame.
    withJunk.insert(withJunk.begin() + static_cast<std::ptrdiff_t>(cut.wholeFramesEnd()), {'T', 'A', 'G'});
    junk.feed(withJunk);
    EXPECT_TRUE(junk.lostStep());
    EXPECT_EQ(junk.wholeFrames(), frames - 1);
}

} // namespace
