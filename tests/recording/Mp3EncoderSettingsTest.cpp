#include "recording/Mp3EncoderSettings.h"
#include "support/DataFolderTest.h"

namespace {

class Mp3EncoderSettingsTest : public DataFolderTest {};

TEST_F(Mp3EncoderSettingsTest, StoredRecordingSettingsReachTheEncoder) {
    struct Case {
        nlohmann::json bitRate, channels, mode, quality; // null: absent
        int expectedBitRate, expectedChannels;
        MPEG_mode expectedMode;
        int expectedQuality;
    };
    const nlohmann::json absent;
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

} // namespace
