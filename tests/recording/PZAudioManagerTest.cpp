/*
 * Tests PZAudioManager through the delegate callbacks it sends. The fixture installs two recording
 * delegates that log every update and finish, gives the manager real players and recorders over
 * generated tones, and drives time by hand. Checks then compare the logged values, the files in
 * the data folder and the captured console output. ManualTime makes timer ticks happen only when a
 * test advances time, so the counts of progress reports are exact.
 */
#include "recording/PZAudioManager.h"

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "recording/Mp3Probe.h"
#include "recording/TestCaptureSources.h"
#include "shared/SettingsKeys.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/ManualTime.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Keeps each reported recording time in order, so a test can compare the whole sequence, and
// counts finish callbacks.
class Watcher : public RecordingDelegate {
  public:
    void recordingDidUpdate(PZAudioManager& manager) override {
        updates.push_back(manager.currentRecordingTime);
    }
    void recordingDidFinish(PZAudioManager&) override { ++finished; }
    std::vector<double> updates;
    int finished = 0;
};

class PlaybackWatcher : public PlaybackDelegate {
  public:
    void playbackDidUpdate(PZAudioManager&, double progress) override { progresses.push_back(progress); }
    void playbackDidFinish(PZAudioManager&, bool successfully) override {
        finishes.push_back(successfully);
        // Snapshots how many progress reports existed at the finish, so a test can tell whether
        // the timer ticked again afterwards.
        updatesWhenFinished = progresses.size();
    }
    std::vector<double> progresses;
    std::vector<bool> finishes;
    std::size_t updatesWhenFinished = 0;
};

class PZAudioManagerTest : public DataFolderTest {
  protected:
    // The delegates are assigned after the base SetUp, which prepares the data folder the manager
    // uses.
    void SetUp() override {
        DataFolderTest::SetUp();
        manager->recordingDelegate = watcher;
        manager->playbackDelegate = playbackWatcher;
    }
    // Gives the manager a player over a tone of that many seconds, as its owner would, with the progress
    // timer ticking every half second.
    void attachPlayer(double seconds) {
        const std::string path = documents() + "/played.wav";
        makeAudioFile(path, "0.5*sin(2*PI*440*t)", seconds);
        auto opened = AVAudioPlayer::initWithContentsOfURL(URL::fileURLWithPath(path));
        ASSERT_TRUE(opened) << opened.error().localizedDescription;
        manager->player = *opened;
        manager->player->delegate = manager;
        // The timer captures only a weak reference. A strong one would let the manager's own timer
        // keep the manager alive, and after the manager is gone a tick does nothing.
        std::weak_ptr<PZAudioManager> weakManager = manager;
        manager->updateProgressIndicatorTimer =
            NSTimer::scheduledTimerWithTimeInterval(0.5, true, [weakManager](NSTimer&) {
                if (auto strong = weakManager.lock()) strong->playbackStatusDidUpdate();
            });
    }
    // Records a tone of that many frames into the temporary file with a recorder the manager watches.
    void recordTone(std::uint64_t frames) {
        // Shared with the tone source, so the run loop can wait until every frame has been
        // produced.
        auto produced = std::make_shared<std::atomic<std::uint64_t>>(0);
        useInput(finiteToneFactory(frames, produced));
        manager->recorder = AVAudioRecorder::initWithURL(manager->temporaryRecordingURL());
        manager->recorder->delegate = manager;
        ASSERT_TRUE(manager->recorder->record());
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return produced->load() == frames; }, 10));
        // Pausing before the status update fixes the reported time at the recorded length.
        // Stopping and then running pending work delivers the finish callback before the test
        // looks.
        manager->recorder->pause();
        manager->recordingStatusDidUpdate();
        manager->recorder->stop();
        RunLoop::main().runPending();
    }

    std::shared_ptr<PZAudioManager> manager = std::make_shared<PZAudioManager>();
    std::shared_ptr<Watcher> watcher = std::make_shared<Watcher>();
    std::shared_ptr<PlaybackWatcher> playbackWatcher = std::make_shared<PlaybackWatcher>();
    ConsoleCapture console;
};

TEST_F(PZAudioManagerTest, TheTemporaryFileTakesTheExtensionTheStoredFileTypeAsksFor) {
    // With no stored file type, the temporary file is m4a.
    EXPECT_EQ(manager->temporaryRecordingURL().path(), documents() + "/audio_temp.m4a");
    struct Case {
        std::string type;
        std::string name;
    };
    // Matching ignores case: "Mp3", "AAC" and "M4A" keep their kind. Both wav and an unknown type
    // such as ogg fall back to m4a.
    for (const auto& entry :
         {Case{"wav", "audio_temp.m4a"}, Case{"WAV", "audio_temp.m4a"}, Case{"Mp3", "audio_temp.mp3"},
          Case{"caf", "audio_temp.caf"}, Case{"AAC", "audio_temp.aac"}, Case{"mp4", "audio_temp.mp4"},
          Case{"M4A", "audio_temp.m4a"}, Case{"ogg", "audio_temp.m4a"}}) {
        NSUserDefaults::standardUserDefaults().setString(entry.type, SettingsKey::audioFileType);
        EXPECT_EQ(manager->temporaryRecordingURL().lastPathComponent(), entry.name) << entry.type;
    }
}

TEST_F(PZAudioManagerTest, ItStartsIdleWithItsDefaults) {
    EXPECT_EQ(manager->recordingFormat, PZAudioFormat::m4a);
    EXPECT_EQ(manager->recordingQuality, PZAudioQuality::mediumK);
    EXPECT_EQ(manager->saveDirectoryURL().path(), documents());
    EXPECT_FALSE(manager->recorder);
    EXPECT_FALSE(manager->player);
    EXPECT_FALSE(manager->updateProgressIndicatorTimer);
    // With neither recorder nor player, status updates report nothing.
    manager->recordingStatusDidUpdate();
    manager->playbackStatusDidUpdate();
    EXPECT_TRUE(watcher->updates.empty());
    EXPECT_TRUE(playbackWatcher->progresses.empty());
}

TEST_F(PZAudioManagerTest, PlaybackProgressFollowsThePlayerUntilTheEndStopsTheTimer) {
    ManualTime time;
    attachPlayer(2.0);
    ASSERT_TRUE(manager->player->play());
    // By 1.9 s the timer has ticked at 0.5, 1.0 and 1.5 s over a 2 s tone, giving progress 0.25,
    // 0.5 and 0.75.
    time.advance(1.9);
    ASSERT_EQ(playbackWatcher->progresses.size(), 3u);
    for (std::size_t tick = 0; tick < 3; ++tick)
        EXPECT_NEAR(playbackWatcher->progresses[tick], 0.25 * static_cast<double>(tick + 1), 0.02) << tick;
    EXPECT_TRUE(playbackWatcher->finishes.empty());

    // Advancing to 2.4 s passes the end. The manager reports one successful finish and drops its
    // timer.
    time.advance(0.5);
    EXPECT_EQ(playbackWatcher->finishes, std::vector<bool>{true});
    EXPECT_FALSE(manager->updateProgressIndicatorTimer);
    // A further 2 s adds neither progress nor finishes, since the timer is gone.
    time.advance(2.0);
    EXPECT_EQ(playbackWatcher->progresses.size(), playbackWatcher->updatesWhenFinished);
    EXPECT_EQ(playbackWatcher->finishes.size(), 1u);
    // Nothing of the recorder's side moved.
    EXPECT_TRUE(watcher->updates.empty());
    EXPECT_EQ(watcher->finished, 0);
}

TEST_F(PZAudioManagerTest, APausedOrMovedPlayerReportsWhereItStands) {
    ManualTime time;
    attachPlayer(4.0);
    ASSERT_TRUE(manager->player->play());
    // Ticks at 0.5 and 1.0 s give 0.125 and 0.25 of the 4 s tone. After the pause at 1.2 s, the
    // ticks at 1.5 and 2.0 s both report the same position.
    time.advance(1.2);
    manager->player->pause();
    time.advance(1.0);
    ASSERT_EQ(playbackWatcher->progresses.size(), 4u);
    EXPECT_NEAR(playbackWatcher->progresses[1], 0.25, 0.01);
    EXPECT_EQ(playbackWatcher->progresses[2], playbackWatcher->progresses[3]);
    // Moving past the end still reports at most 1: 40 s over 4 s gives 1.0, while 3 s gives 0.75.
    for (const double seconds : {3.0, 0.0, 40.0}) {
        manager->player->setCurrentTime(seconds);
        manager->playbackStatusDidUpdate();
        EXPECT_DOUBLE_EQ(playbackWatcher->progresses.back(), std::min(seconds / 4.0, 1.0)) << seconds;
    }
    EXPECT_TRUE(playbackWatcher->finishes.empty());
}

TEST_F(PZAudioManagerTest, AFileWithoutLengthHasPlayedNoneOfItself) {
    // A zero duration reports progress 0 instead of dividing by it.
    attachPlayer(0.0);
    ASSERT_TRUE(manager->player);
    ASSERT_EQ(manager->player->duration(), 0.0);
    manager->playbackStatusDidUpdate();
    EXPECT_EQ(playbackWatcher->progresses, std::vector<double>{0.0});
}

TEST_F(PZAudioManagerTest, AFinishedRecordingIsCopiedIntoTheSaveFolderUnderItsName) {
    // A folder that does not exist yet; the copy appearing there shows it gets made.
    manager->savePathURL = URL::fileURLWithPath(documents() + "/Saved/Talks", true);
    manager->currentRecordedAudioFilename = "kept.m4a";
    recordTone(8000);
    // 8000 frames report 0.5 s: one status update, then one finish.
    EXPECT_EQ(watcher->updates, std::vector<double>{0.5});
    EXPECT_EQ(watcher->finished, 1);
    const std::string copy = documents() + "/Saved/Talks/kept.m4a";
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(fileBytes(copy), fileBytes(manager->temporaryRecordingURL().path()));
    EXPECT_TRUE(console.contains("new audio file recorded to file://" + copy));
}

TEST_F(PZAudioManagerTest, ARecordingOfAThirdOfASecondOrLessIsNotCopiedButStillFinishes) {
    manager->currentRecordedAudioFilename = "short.m4a";
    // At the rate where 8000 frames make 0.5 s, 4800 frames make 0.3 s. That is too short to copy,
    // yet the finish callback still comes.
    recordTone(4800);
    EXPECT_EQ(watcher->finished, 1);
    EXPECT_FALSE(std::filesystem::exists(documents() + "/short.m4a"));
}

TEST_F(PZAudioManagerTest, SavingWithoutANameOrWithAnUnsafeOneCopiesNothing) {
    const std::string source = documents() + "/audio_temp.m4a";
    std::ofstream(source) << "sound";
    // With no file name set, saving neither copies nor logs anything.
    manager->saveRecording(URL::fileURLWithPath(source));
    EXPECT_TRUE(console.lines().empty());
    // A name that climbs out of the save folder is refused and logged, and nothing lands in the
    // home folder.
    manager->currentRecordedAudioFilename = "../outside.m4a";
    manager->saveRecording(URL::fileURLWithPath(source));
    EXPECT_FALSE(std::filesystem::exists(TestDataFolderEnvironment::home() + "/outside.m4a"));
    EXPECT_TRUE(console.contains("../outside.m4a"));
    manager->currentRecordedAudioFilename = "copy.m4a";
    // A missing source produces no copy.
    manager->saveRecording(URL::fileURLWithPath(documents() + "/missing.m4a"));
    EXPECT_FALSE(std::filesystem::exists(documents() + "/copy.m4a"));
}

TEST(PZAudioEnumerationsTest, RawValuesOutsideTheirRangeGiveNone) {
    // Raw values 0 through 5 name formats and 0 through 3 name qualities. Anything outside,
    // negative included, gives none.
    EXPECT_EQ(PZAudioFormatWithRawValue(0), PZAudioFormat::wave);
    EXPECT_EQ(PZAudioFormatWithRawValue(5), PZAudioFormat::mp3);
    EXPECT_FALSE(PZAudioFormatWithRawValue(6));
    EXPECT_FALSE(PZAudioFormatWithRawValue(-1));
    EXPECT_EQ(PZAudioQualityWithRawValue(3), PZAudioQuality::extraHighK);
    EXPECT_FALSE(PZAudioQualityWithRawValue(4));
}

} // namespace
