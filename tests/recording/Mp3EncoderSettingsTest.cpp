/*
 * Tests how Mp3EncoderSettings is built in two ways. One reads the stored recording settings from
 * user defaults. The other continues an existing stream, given its frame header and average bit
 * rate. Each case table runs in one loop, so a failure names its case through the streamed value
 * or SCOPED_TRACE.
 */
#include "recording/Mp3EncoderSettings.h"
#include "support/DataFolderTest.h"

namespace {

class Mp3EncoderSettingsTest : public DataFolderTest {};

TEST_F(Mp3EncoderSettingsTest, StoredRecordingSettingsReachTheEncoder) {
    struct Case {
        // A null json value means the key is removed from the defaults rather than stored.
        nlohmann::json bitRate, channels, mode, quality; // null: absent
        int expectedBitRate, expectedChannels;
        MPEG_mode expectedMode;
        int expectedQuality;
    };
    const nlohmann::json absent;
    // The rows give these mappings. An absent bit rate gives 0. Channels other than 1 give 2. Mode
    // 0, 1 and 2 map to stereo, joint stereo and mono, and any other or absent mode to joint
    // stereo. Quality 2 gives 7 and 7 gives 2, while 5, 4, 0 or absent give 5.
    const Case cases[] = {
        {absent, absent, absent, absent, 0, 2, JOINT_STEREO, 5},
        {160, 2, 1, 5, 160, 2, JOINT_STEREO, 5}, // the first-launch settings
        {128, 1, 2, 2, 128, 1, MONO, 7},         // "Low"
        {256, 2, 0, 7, 256, 2, STEREO, 2},       // "High"
        {192, 3, 9, 4, 192, 2, JOINT_STEREO, 5}, // out of range: first-launch choices
        {absent, 0, 0, 0, 0, 2, STEREO, 5},
    };
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const Case& testCase : cases) {
        const std::pair<const char*, nlohmann::json> stored[] = {{"AudioBitRate", testCase.bitRate},
                                                                 {"AudioInputChannel", testCase.channels},
                                                                 {"InputChannelMode", testCase.mode},
                                                                 {"AudioQuality", testCase.quality}};
        // Every key is set or removed on each pass, so nothing stored by one case carries into the
        // next.
        for (const auto& [key, value] : stored) {
            if (value.is_null())
                defaults.removeObjectForKey(key);
            else
                defaults.setObject(value, key);
        }
        const auto settings = Mp3EncoderSettings::fromUserDefaults(defaults);
        EXPECT_EQ(settings.bitRate, testCase.expectedBitRate) << testCase.bitRate;
        EXPECT_EQ(settings.numChannels, testCase.expectedChannels) << testCase.channels;
        EXPECT_EQ(settings.mode, testCase.expectedMode) << testCase.mode;
        EXPECT_EQ(settings.quality, testCase.expectedQuality) << testCase.quality;
    }
}

// A continuation keeps the stream's format; a VBR stream (its frames vary) is followed at the lowest
// standard rate at or above its average, never at its first frame's, which after a quiet start is the lowest.
TEST_F(Mp3EncoderSettingsTest, AContinuationKeepsTheStreamsFormatAndNeverFallsBelowItsAverageRate) {
    using Version = Mp3FrameHeader::Version;
    using Mode = Mp3FrameHeader::ChannelMode;
    struct Case {
        std::string name;
        Version version;
        int sampleRate, firstBitRate;
        Mode mode;
        bool checksum;
        std::optional<double> averageBitRate;
        int expectedBitRate, expectedChannels;
        MPEG_mode expectedMode;
    };
    // The rows work out like this: 43.2 kbps goes up to 48 and 80.4 up to 96, while 112 stays. 6.5
    // rises to the lowest rate, 8, and 321 is held at 320. Without an average, the first frame's
    // rate is kept.
    const Case cases[] = {
        {"CBR 44.1 kHz joint stereo", Version::mpeg1, 44100, 128, Mode::jointStereo, false, std::nullopt, 128,
         2, JOINT_STEREO},
        {"CBR 16 kHz mono with CRC", Version::mpeg2, 16000, 64, Mode::mono, true, std::nullopt, 64, 1, MONO},
        {"-V 6 at 22.05 kHz mono, quiet start", Version::mpeg2, 22050, 8, Mode::mono, false, 43.2, 48, 1,
         MONO},
        {"-V 4 at 44.1 kHz stereo, quiet start", Version::mpeg1, 44100, 32, Mode::jointStereo, false, 80.4,
         96, 2, JOINT_STEREO},
        {"an average exactly on the table", Version::mpeg1, 48000, 32, Mode::stereo, false, 112.0, 112, 2,
         STEREO},
        {"an average below the table's lowest", Version::mpeg25, 8000, 8, Mode::mono, false, 6.5, 8, 1, MONO},
        {"an average above the table's highest", Version::mpeg1, 44100, 320, Mode::jointStereo, false, 321.0,
         320, 2, JOINT_STEREO},
    };
    // The stored 160 kbps appears in no expected value, so a continuation must not take the stored
    // rate.
    Mp3EncoderSettings stored;
    stored.bitRate = 160;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Mp3FrameHeader stream;
        stream.version = item.version;
        stream.sampleRate = item.sampleRate;
        stream.bitRate = item.firstBitRate;
        stream.channelMode = item.mode;
        stream.hasChecksum = item.checksum;
        const auto settings = stored.continuing(stream, item.averageBitRate);
        EXPECT_EQ(settings.bitRate, item.expectedBitRate);
        if (item.averageBitRate) {
            // Comparing with min(average, 320) checks the floor on every VBR case without needing
            // the rate table; the cap is there because 320 is the highest rate any row expects.
            EXPECT_GE(settings.bitRate, std::min(*item.averageBitRate, 320.0));
        }
        // The output sample rate, channel count, mode and CRC flag all come from the stream
        // header; mono gives one channel.
        EXPECT_EQ(settings.outputSampleRate, item.sampleRate);
        EXPECT_EQ(settings.numChannels, item.expectedChannels);
        EXPECT_EQ(settings.mode, item.expectedMode);
        EXPECT_EQ(settings.errorProtection, item.checksum);
    }
}

} // namespace
