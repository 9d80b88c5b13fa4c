/*
 * Tests how settings persist through the user defaults store and how the audio settings manager
 * and settings view model read and write them. setUserDefaults must write the first-launch
 * defaults in exactly one file write, and must leave stored values alone on later launches. A
 * batch update must also cost a single write. Calling resetStandardUserDefaults followed by a read
 * shows what was kept in the settings file. The remaining tests turn stored numbers into playback
 * speed, skip seconds and segment indexes, and check the fallbacks for values that are absent or
 * out of range.
 */
#include "settings/AudioSettingsManager.h"
#include "settings/FirstLaunchDefaults.h"
#include "settings/SettingsViewModel.h"
#include "support/DataFolderTest.h"
#include "support/SettingsFileWrites.h"

#include "platform/foundation/NSUserDefaults.h"

#include <limits>

namespace {

// Adds nothing to DataFolderTest and only gives these tests their own suite.
class SettingsStoreTest : public DataFolderTest {
  protected:
};

TEST_F(SettingsStoreTest, AFirstLaunchWritesTheSettingsFileOnceAndALaterLaunchNever) {
    // The counter is created before the first setUserDefaults so that the first launch's write is
    // counted.
    SettingsFileWrites writes;
    setUserDefaults();
    // take() returns the writes counted since the previous take, so the second check sees only the
    // relaunch.
    EXPECT_EQ(writes.take(), 1);
    NSUserDefaults::resetStandardUserDefaults();
    setUserDefaults();
    EXPECT_EQ(writes.take(), 0);
}

TEST_F(SettingsStoreTest, ValuesSetTogetherAreSavedInOneWriteAndANullRemovesItsKey) {
    defaults().setInteger(3, "Sort");
    // The counter is created after the Sort write so that only the batch below is counted.
    SettingsFileWrites writes;
    defaults().setValuesForKeysWithDictionary(
        {{"Sort", nullptr}, {"AudioQuality", 2}, {"playbackSpeed", std::numeric_limits<double>::infinity()}});
    EXPECT_EQ(writes.take(), 1);
    EXPECT_EQ(defaults().dictionaryRepresentation(), (nlohmann::json{{"AudioQuality", 2}}));
    NSUserDefaults::resetStandardUserDefaults();
    // The same contents after a reset show that the single write carried the whole batch to the
    // file.
    EXPECT_EQ(defaults().dictionaryRepresentation(), (nlohmann::json{{"AudioQuality", 2}}));
}

TEST_F(SettingsStoreTest, FirstLaunchWritesExactlyTheDefaults) {
    setUserDefaults();
    EXPECT_EQ(defaults().dictionaryRepresentation(), (nlohmann::json{{"AudioBitRate", 160},
                                                                     {"AudioQuality", 5},
                                                                     {"AudioInputChannel", 2},
                                                                     {"InputChannelMode", 1},
                                                                     {"FirstLaunch", true},
                                                                     {"recordingCount", 0},
                                                                     {"recordCountKey", true},
                                                                     {"Sort", 1},
                                                                     {"iCloudSync", false}}));
}

// A changed flag, a removed default and a bumped counter all survive a second setUserDefaults, and
// the removed AudioBitRate is not put back.
TEST_F(SettingsStoreTest, LaterLaunchesKeepWhatIsStored) {
    setUserDefaults();
    defaults().setBool(true, "iCloudSync");
    defaults().setInteger(7, "Sort");
    defaults().removeObjectForKey("AudioBitRate");
    defaults().setInteger(4, "recordingCount");
    NSUserDefaults::resetStandardUserDefaults();
    setUserDefaults();
    EXPECT_TRUE(defaults().boolForKey("iCloudSync"));
    EXPECT_EQ(defaults().integerForKey("Sort"), 7);
    EXPECT_FALSE(defaults().objectForKey("AudioBitRate"));
    EXPECT_EQ(defaults().integerForKey("recordingCount"), 4);
}

TEST_F(SettingsStoreTest, AudioSettingsManagerDefaults) {
    auto& manager = AudioSettingsManager::shared();
    EXPECT_EQ(manager.playbackSpeed(), 1.0f);
    EXPECT_EQ(manager.rewindSongSeconds(), 10);
    // A stored speed of 0 is not used, so the manager falls back to 1.0.
    defaults().setFloat(0, "playbackSpeed");
    EXPECT_EQ(manager.playbackSpeed(), 1.0f);
    defaults().setFloat(1.5f, "playbackSpeed");
    defaults().setFloat(25.0f, "RewindSong");
    EXPECT_EQ(manager.playbackSpeed(), 1.5f);
    EXPECT_EQ(manager.rewindSongSeconds(), 25);
}

TEST_F(SettingsStoreTest, SkipStepsAreWhatTheSlidersOfferElseTen) {
    auto& manager = AudioSettingsManager::shared();
    struct Case {
        std::optional<double> stored;
        int seconds;
    };
    // Values from 5 to 60 are kept, 27 becomes 25, and anything absent, below 5, above 60,
    // negative or beyond int range gives 10.
    const Case cases[] = {
        {std::nullopt, 10},
        {0, 10},
        {5, 5},
        {60, 60},
        {25, 25},
        {27, 25},
        {4.9, 10},
        {61, 10},
        {-5, 10},
        {2147483648.0, 10},
        {-2147483649.0, 10},
        {1e30, 10},
    };
    for (const auto& entry : cases) {
        for (const char* key : {"RewindSong", "ForwardSong"}) {
            // Removing both keys first keeps the previous case's value from leaking into the
            // absent case.
            defaults().removeObjectForKey(key);
            if (entry.stored) defaults().setFloat(static_cast<float>(*entry.stored), key);
        }
        // The failure message prints the stored value, or -1 when nothing was stored.
        EXPECT_EQ(manager.rewindSongSeconds(), entry.seconds) << entry.stored.value_or(-1);
        EXPECT_EQ(manager.forwardSongSeconds(), entry.seconds) << entry.stored.value_or(-1);
    }
    // The integer path is checked as well: a whole number just above the int maximum still falls
    // back to 10.
    defaults().setInteger(2147483648, "RewindSong");
    EXPECT_EQ(manager.rewindSongSeconds(), 10) << "a whole number too large for an int";
}

TEST_F(SettingsStoreTest, SegmentIndexesMapToStoredValues) {
    SettingsViewModel model;
    EXPECT_EQ(model.bitRateIndex(), 0);
    defaults().setInteger(150, "AudioBitRate");
    // 150 is not an offered rate and maps to index 0, the same as no value.
    EXPECT_EQ(model.bitRateIndex(), 0);
    defaults().setInteger(256, "AudioBitRate");
    EXPECT_EQ(model.bitRateIndex(), 4);

    // Indexes 5 and -1 leave the stored 256 in place, so out-of-range indexes are ignored.
    model.setBitRateIndex(5);
    model.setBitRateIndex(-1);
    EXPECT_EQ(defaults().integerForKey("AudioBitRate"), 256);
    model.setBitRateIndex(3);
    EXPECT_EQ(defaults().integerForKey("AudioBitRate"), 224);

    model.setQualityIndex(3);
    // Quality index 3 stores nothing, while index 2 stores 7 and reads back as 2.
    EXPECT_FALSE(defaults().objectForKey("AudioQuality"));
    model.setQualityIndex(2);
    EXPECT_EQ(defaults().integerForKey("AudioQuality"), 7);
    EXPECT_EQ(model.qualityIndex(), 2);
}

} // namespace
