/*
 * These tests hold Mp3Encoder to three things. Its stream must equal, byte for byte, what the lame
 * command line writes for the same settings and PCM. Every bit rate must keep the capture's sample
 * rate once FFmpeg decodes the file. Settings made by continuing a parsed frame header must either
 * put that header's rate, bit rate, channel mode and flag bits into every frame, or make make()
 * fail with a stated reason. encodeInBlocks is the shared path: it feeds the samples in cycling
 * block sizes, calls flush, and returns everything concatenated.
 */
#include "recording/Mp3Encoder.h"
#include "recording/Mp3Probe.h"
#include "recording/TestCaptureSources.h"

#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

// The whole stream, the samples fed in blocks of the given sizes in turn.
Data encodeInBlocks(const Mp3EncoderSettings& settings, const std::vector<std::int16_t>& samples,
                    const std::vector<std::size_t>& blockSizes) {
    auto encoder = Mp3Encoder::make(settings);
    // ASSERT_* cannot be used in a function that returns a value, so a failure is recorded with
    // EXPECT and an empty stream is returned, which makes the caller's comparison fail too.
    EXPECT_TRUE(encoder);
    if (!encoder) return {};
    Data stream;
    std::span<const std::int16_t> rest(samples);
    for (std::size_t turn = 0; !rest.empty(); ++turn) {
        // The block sizes cycle by turn, and the last block is cut to what is left. With {1, 577,
        // 3200, 7} the turns take 1, 577, 3200, 7, 1, 577… samples, so block boundaries fall at
        // varied places in the stream.
        const auto block = rest.first(std::min(rest.size(), blockSizes[turn % blockSizes.size()]));
        rest = rest.subspan(block.size());
        auto encoded = (*encoder)->encode(block);
        EXPECT_TRUE(encoded);
        if (encoded) stream.insert(stream.end(), encoded->begin(), encoded->end());
    }
    // Flush comes once, after the last block, and its bytes go last, so the result is the whole
    // stream as a file would hold it.
    auto flushed = (*encoder)->flush();
    EXPECT_TRUE(flushed);
    if (flushed) stream.insert(stream.end(), flushed->begin(), flushed->end());
    return stream;
}

void writeFile(const std::string& path, const Data& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(Mp3EncoderTest, StreamIsWhatTheLameCommandLineMakesWithTheSameSettings) {
    struct Case {
        Mp3EncoderSettings settings;
        const char* lameOptions; // the same settings for the command line, on raw PCM of as many channels
    };
    const Case cases[] = {
        {{.numChannels = 1, .mode = MONO, .quality = 7, .bitRate = 64}, "-m m -q 7 -b 64"},
        {{.numChannels = 2, .mode = JOINT_STEREO, .quality = 5, .bitRate = 160}, "-m j -q 5 -b 160"},
        {{.numChannels = 2, .mode = STEREO, .quality = 2, .bitRate = 128}, "-m s -q 2 -b 128"},
        {{.numChannels = 2, .mode = JOINT_STEREO, .quality = 5, .bitRate = 8}, "-m j -q 5 -b 8"},
    };
    TemporaryFolder folder;
    // The tone lasts one and a half seconds at the test rate, so each case encodes many frames.
    const auto samples = toneFrames(testSampleRate * 3 / 2);
    for (const Case& testCase : cases) {
        const Data ours = encodeInBlocks(testCase.settings, samples, {1, 577, 3200, 7});

        // Two input channels carry the one captured channel on both sides.
        std::vector<std::int16_t> raw;
        // Each sample is inserted numChannels times, interleaved, so with two channels both sides
        // carry the same signal.
        for (std::int16_t sample : samples)
            raw.insert(raw.end(), static_cast<std::size_t>(testCase.settings.numChannels), sample);
        const std::string pcm = folder.file("input.pcm"), theirs = folder.file("theirs.mp3");
        std::ofstream(pcm, std::ios::binary)
            .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size() * 2));
        // These lame options read headerless signed 16-bit little-endian PCM at 16 kHz and
        // resample to 16 kHz, which keeps the input rate. -t omits the Info frame, so the expected
        // stream holds only audio frames.
        commandOutput(std::string("lame --quiet -r -s 16 --resample 16 --bitwidth 16 --signed "
                                  "--little-endian -t ") +
                      testCase.lameOptions + " '" + pcm + "' '" + theirs + "' 2>/dev/null");
        // The comparison is a plain boolean, so a failure names the case by its options rather
        // than printing both streams.
        EXPECT_TRUE(ours == fileBytes(theirs)) << testCase.lameOptions;
    }
}

// LAME lowers the output rate for low bit rates unless told otherwise; a recording keeps its rate.
TEST(Mp3EncoderTest, EveryBitRateKeepsTheCaptureRate) {
    TemporaryFolder folder;
    const auto samples = toneFrames(testSampleRate);
    for (int bitRate : {0, 1, 8, 16, 160}) {
        const std::string path = folder.file("rate.mp3");
        writeFile(path, encodeInBlocks({.bitRate = bitRate}, samples, {3200}));
        const auto decoded = decodeWithFFmpeg(path);
        EXPECT_EQ(decoded.sampleRate, testSampleRate) << bitRate << " kbit/s";
        // The decoded audio may run longer than the input but never shorter, at any bit rate.
        EXPECT_GE(decoded.monoFrames.size(), samples.size()) << bitRate << " kbit/s";
    }
}

// A continuation's encoder writes what the stream continued has: its rate, bit rate, channel mode and
// copyright, original and emphasis bits, or it refuses, saying what the encoder cannot write, rather than
// take what LAME quietly bounds the settings to (at most 64 kbit/s at 12 kHz and below).
TEST(Mp3EncoderTest, AContinuationsEncoderWritesTheStreamsFormatOrRefusesWithTheReason) {
    using Version = Mp3FrameHeader::Version;
    using Mode = Mp3FrameHeader::ChannelMode;
    const struct {
        std::string name;
        Version version;
        int sampleRate, bitRate;
        Mode mode;
        bool copyright, original;
        int emphasis;
        std::string refusal;
    } cases[] = {
        {"8 kHz at 160 kbit/s", Version::mpeg25, 8000, 160, Mode::mono, false, true, 0,
         "The recording is at 160 kbit/s at 8000 Hz, which the MP3 encoder cannot write (it would write 64 "
         "kbit/s)"},
        {"11.025 kHz at 80 kbit/s", Version::mpeg25, 11025, 80, Mode::jointStereo, false, true, 0,
         "The recording is at 80 kbit/s at 11025 Hz, which the MP3 encoder cannot write (it would write 64 "
         "kbit/s)"},
        {"8 kHz at 64 kbit/s", Version::mpeg25, 8000, 64, Mode::mono, false, true, 0, ""},
        {"dual channel, copyrighted, a copy", Version::mpeg1, 44100, 128, Mode::dualChannel, true, false, 0,
         ""},
        {"stereo, neither", Version::mpeg2, 22050, 64, Mode::stereo, false, false, 0, ""},
        {"50/15 ms emphasis", Version::mpeg1, 44100, 128, Mode::jointStereo, false, true, 1, ""},
        {"CCITT J.17 emphasis, copyrighted", Version::mpeg2, 16000, 32, Mode::mono, true, true, 3, ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        Mp3FrameHeader stream;
        stream.version = item.version;
        stream.sampleRate = item.sampleRate;
        stream.bitRate = item.bitRate;
        stream.channelMode = item.mode;
        stream.copyright = item.copyright;
        stream.original = item.original;
        stream.emphasis = item.emphasis;
        // The settings come from the header alone, with everything else at its default.
        const auto settings = Mp3EncoderSettings{}.continuing(stream);
        auto encoder = Mp3Encoder::make(settings);
        // An empty refusal means the encoder must be made. Otherwise make() must fail with exactly
        // that text.
        if (!item.refusal.empty()) {
            ASSERT_FALSE(encoder);
            EXPECT_EQ(encoder.error().localizedDescription, item.refusal);
            continue;
        }
        ASSERT_TRUE(encoder) << encoder.error().localizedDescription;
        // 16000 samples of a constant 1000 in blocks of 1600 give more than ten frames to check.
        const Data encoded = encodeInBlocks(settings, std::vector<std::int16_t>(16000, 1000), {1600});
        // Every frame's header, read bit by bit.
        std::size_t frames = 0;
        // The walk steps from header to header by each frame's stated length, until fewer than
        // four bytes remain. A parse failure anywhere means the frames do not lie back to back.
        for (std::size_t at = 0; at + 4 <= encoded.size(); ++frames) {
            const auto header = Mp3FrameHeader::parse(&encoded[at]);
            ASSERT_TRUE(header) << "at " << at;
            EXPECT_EQ(header->sampleRate, item.sampleRate);
            EXPECT_EQ(header->bitRate, item.bitRate);
            EXPECT_EQ(encoded[at + 3] >> 6, static_cast<int>(item.mode));
            EXPECT_EQ((encoded[at + 3] & 0x08) != 0, item.copyright);
            EXPECT_EQ((encoded[at + 3] & 0x04) != 0, item.original);
            EXPECT_EQ(encoded[at + 3] & 0x03, item.emphasis);
            at += header->frameLength;
        }
        EXPECT_GT(frames, 10u);
    }
}

} // namespace
