#include "platform/audio/AudioSession.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIApplication.h"
#include "player/PlayerFixtures.h"
#include "player/PlayerScreenTestSupport.h"
#include "shared/FileTexts.h"
#include "shared/SettingsKeys.h"

#include <gtest/gtest.h>

namespace {

TEST_F(PlayerScreenTest, ShowsTheRecordingAndPlaysItAtOnce) {
    show({playerFixture("tone.wav"), playerFixture("long.wav")});
    EXPECT_EQ(driver.screenText(), "== Audio Player ==\n"
                                   "bar: [Back]\n"
                                   "label \"tone.wav\" (player.fileNameLabel)\n"
                                   "label \"" +
                                       *fileSizeText(URL::fileURLWithPath(playerFixture("tone.wav"))) +
                                       "\" (player.fileSizeLabel)\n"
                                       "slider 0.00 (player.seekSlider)\n"
                                       "label \"00:00\" (player.minTimeLabel)\n"
                                       "label \"00:04\" (player.maxTimeLabel)\n"
                                       "button [Skip backward] (player.backwardButton)\n"
                                       "button [Pause] (player.playPauseButton)\n"
                                       "button [Skip forward] (player.forwardButton)\n"
                                       "button [0.5x] (player.slowSpeedButton)\n"
                                       "button [1.0x] (player.medSpeedButton) selected\n"
                                       "button [1.5x] (player.fastSpeedButton)\n");
    ASSERT_TRUE(player->audioPlayer);
    EXPECT_TRUE(player->audioPlayer->isPlaying());
    EXPECT_EQ(player->playPauseButton->currentImage()->name(), "pause_Player");
    EXPECT_EQ(player->timeSliderView->maximumValue, 4.0f);
    EXPECT_TRUE(player->introView->hidden);
    EXPECT_TRUE(console.contains("file://" + playerFixture("tone.wav")));
    EXPECT_TRUE(UIApplication::sharedApplication().isReceivingRemoteControlEvents());
    const auto& session = AudioSession::sharedInstance();
    EXPECT_TRUE(session.isActive());
    EXPECT_EQ(session.category(), AudioSessionCategory::playback);

    const std::pair<const char*, const char*> labels[] = {{"player.backwardButton", "Skip backward"},
                                                          {"player.forwardButton", "Skip forward"},
                                                          {"player.slowSpeedButton", "Slow playback speed"},
                                                          {"player.medSpeedButton", "Normal playback speed"},
                                                          {"player.fastSpeedButton", "Fast playback speed"},
                                                          {"player.seekSlider", "Playback position"},
                                                          {"player.playPauseButton", "Pause"}};
    for (const auto& [identifier, label] : labels) {
        auto view = driver.find(identifier);
        ASSERT_TRUE(view) << identifier;
        EXPECT_EQ(view->accessibilityLabel, label) << identifier;
    }
    EXPECT_FALSE(player->playbackWaveformImageView->isAccessibilityElement);
    EXPECT_EQ(player->timeSliderView->thumbImageForState(UIControlStateHighlighted)->size().width, 70);
}

// The 0.1 s timer moves the elapsed time, the slider and the played part of the waveform while playing.
TEST_F(PlayerScreenTest, TheWaveformIsDrawnForTheFileAndItsPlayedPartFollowsThePosition) {
    show({playerFixture("tone.wav")});
    ASSERT_TRUE(waitForWaveform());
    const auto& gray = player->waveformImageView->image;
    const auto& red = player->playbackWaveformImageView->image;
    ASSERT_TRUE(red);
    EXPECT_EQ(gray->size().width, player->waveformImageView->bounds().width());
    EXPECT_EQ(gray->size().height, 180);
    EXPECT_EQ(gray->renderingMode(), UIImageRenderingMode::alwaysTemplate);
    // A steady tone draws stripes of one length over the whole width: drawn pixels in both halves.
    std::size_t drawnLeft = 0, drawnRight = 0;
    const auto columns = static_cast<std::size_t>(gray->size().width * gray->scale());
    for (std::size_t pixel = 0; pixel * 4 < gray->pixels().size(); ++pixel) {
        if (gray->pixels()[pixel * 4 + 3] == 0) continue;
        EXPECT_EQ(gray->pixels()[pixel * 4], 128); // gray
        EXPECT_EQ(red->pixels()[pixel * 4], 255);  // red
        (pixel % columns < columns / 2 ? drawnLeft : drawnRight) += 1;
    }
    EXPECT_GT(drawnLeft, 1000u);
    EXPECT_GT(drawnRight, 1000u);
    EXPECT_EQ(player->waveformImageViewHConstraint->constant, 180);

    time.advance(1.15);
    EXPECT_EQ(text("player.minTimeLabel"), "00:01");
    EXPECT_NEAR(player->timeSliderView->value(), 1.1, 0.03);
    EXPECT_NEAR(playedFraction(), 1.1 / 4, 0.01);
    time.advance(1.0);
    EXPECT_EQ(text("player.minTimeLabel"), "00:02");
    EXPECT_NEAR(playedFraction(), 2.1 / 4, 0.01);
}

TEST_F(PlayerScreenTest, PlaysToTheEndAndStaysOnTheSameFile) {
    show({playerFixture("tone.wav"), playerFixture("long.wav")});
    time.advance(4.5);
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    EXPECT_EQ(player->playPauseButton->accessibilityLabel, "Play");
    EXPECT_EQ(player->playPauseButton->currentImage()->name(), "play_player");
    EXPECT_EQ(player->timeSliderView->value(), 4.0f);
    EXPECT_EQ(text("player.maxTimeLabel"), "00:04");
    EXPECT_EQ(text("player.fileNameLabel"), "tone.wav");
    EXPECT_EQ(heard.outputsOpened(), 1u);
    ASSERT_TRUE(player->timer);
    EXPECT_TRUE(player->timer->isValid());
    // The played part keeps its last width; nothing else starts.
    const double lastWidth = playedFraction();
    time.advance(3.0);
    EXPECT_EQ(playedFraction(), lastWidth);
    EXPECT_FALSE(player->audioPlayer->isPlaying());

    // Play again starts the same file from its beginning.
    ASSERT_TRUE(driver.tap("player.playPauseButton"));
    EXPECT_TRUE(player->audioPlayer->isPlaying());
    time.advance(1.15);
    EXPECT_EQ(text("player.minTimeLabel"), "00:01");
}

TEST_F(PlayerScreenTest, PlayPauseShowsWhatThePlayerDoes) {
    show({playerFixture("tone.wav")});
    time.advance(0.5);
    ASSERT_TRUE(driver.tap("player.playPauseButton"));
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    EXPECT_EQ(player->playPauseButton->accessibilityLabel, "Play");
    const double paused = player->audioPlayer->currentTime();
    time.advance(2.0);
    EXPECT_EQ(player->audioPlayer->currentTime(), paused);
    ASSERT_TRUE(driver.tap("Play"));
    EXPECT_TRUE(player->audioPlayer->isPlaying());
    EXPECT_EQ(player->playPauseButton->accessibilityLabel, "Pause");
}

// Skip steps are the whole seconds stored by the settings screen; none (or 0) is 10. Skipping back stops
// at 0, skipping forward at the end. Positions are set while paused, so they are exact.
TEST_F(PlayerScreenTest, SkipsMoveByTheStoredStepsAndStopAtBothEnds) {
    show({playerFixture("long.wav")});
    ASSERT_TRUE(driver.tap("player.playPauseButton"));
    struct Case {
        const char* button;
        std::optional<double> stored; // under "RewindSong" or "ForwardSong"
        double from;
        double to;
    };
    const Case cases[] = {
        {"player.backwardButton", std::nullopt, 4, 0}, {"player.backwardButton", 0.0, 12, 2},
        {"player.backwardButton", 5.0, 20, 15},        {"player.backwardButton", 25.0, 26, 1},
        {"player.backwardButton", 10.0, 10, 0},        {"player.forwardButton", std::nullopt, 5, 15},
        {"player.forwardButton", 5.0, 5, 10},          {"player.forwardButton", 10.0, 27, 30},
        {"player.forwardButton", 0.0, 29.5, 30},
    };
    auto& defaults = NSUserDefaults::standardUserDefaults();
    for (const Case& test : cases) {
        const std::string key = std::string(test.button) == "player.backwardButton"
                                    ? SettingsKey::rewindSong
                                    : SettingsKey::forwardSong;
        defaults.removeObjectForKey(SettingsKey::rewindSong);
        defaults.removeObjectForKey(SettingsKey::forwardSong);
        if (test.stored) defaults.setFloat(static_cast<float>(*test.stored), key);
        player->audioPlayer->setCurrentTime(test.from);
        ASSERT_TRUE(driver.tap(test.button));
        EXPECT_DOUBLE_EQ(player->audioPlayer->currentTime(), test.to) << test.button << " from " << test.from;
        EXPECT_EQ(text("player.minTimeLabel"), player->viewModel->formatTime(test.to))
            << "paused, the skip shows its position at once";
    }
}

TEST_F(PlayerScreenTest, SpeedButtonsStoreSelectAndSetTheRate) {
    show({playerFixture("tone.wav")});
    const std::pair<const char*, float> taps[] = {
        {"player.slowSpeedButton", 0.5f}, {"player.fastSpeedButton", 1.5f}, {"player.medSpeedButton", 1.0f}};
    for (const auto& [button, speed] : taps) {
        ASSERT_TRUE(driver.tap(button));
        EXPECT_EQ(NSUserDefaults::standardUserDefaults().floatForKey(SettingsKey::playbackSpeed), speed)
            << button;
        EXPECT_EQ(player->audioPlayer->rate(), speed) << button;
        EXPECT_EQ(player->slowSpeedButton->selected, speed == 0.5f) << button;
        EXPECT_EQ(player->medSpeedButton->selected, speed == 1.0f) << button;
        EXPECT_EQ(player->fastSpeedButton->selected, speed == 1.5f) << button;
    }
    // At the fast speed the position moves 1.5 s per second.
    ASSERT_TRUE(driver.tap("player.fastSpeedButton"));
    const double before = player->audioPlayer->currentTime();
    time.advance(1.0);
    EXPECT_NEAR(player->audioPlayer->currentTime() - before, 1.5, 0.05);
}

// The stored speed is what the player plays at; a speed of no button selects the medium one.
TEST_F(PlayerScreenTest, TheStoredSpeedSetsTheRateAndTheSelectedButton) {
    struct Case {
        std::optional<float> stored;
        float rate;
        const char* selected;
    };
    const Case cases[] = {{std::nullopt, 1.0f, "player.medSpeedButton"},
                          {0.0f, 1.0f, "player.medSpeedButton"},
                          {0.5f, 0.5f, "player.slowSpeedButton"},
                          {1.5f, 1.5f, "player.fastSpeedButton"},
                          {2.0f, 2.0f, "player.medSpeedButton"}};
    for (const Case& test : cases) {
        auto& defaults = NSUserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(SettingsKey::playbackSpeed);
        if (test.stored) defaults.setFloat(*test.stored, SettingsKey::playbackSpeed);
        show({playerFixture("tone.wav")});
        EXPECT_EQ(player->audioPlayer->rate(), test.rate);
        for (const char* button :
             {"player.slowSpeedButton", "player.medSpeedButton", "player.fastSpeedButton"})
            EXPECT_EQ(driver.find<UIButton>(button)->selected, std::string(button) == test.selected)
                << button << " with " << test.stored.value_or(-1);
    }
}

TEST_F(PlayerScreenTest, MovingTheSliderSeeksAndPostsItsTime) {
    show({playerFixture("tone.wav")});
    std::optional<nlohmann::json> posted;
    auto observer = NSNotificationCenter::defaultCenter().addObserverForName(
        kPlayerDidUpdateNotification, nullptr, nullptr,
        [&posted](const NSNotification& notification) { posted = notification.userInfo; });
    ASSERT_TRUE(driver.type("player.seekSlider", "2.5"));
    NSNotificationCenter::defaultCenter().removeObserver(observer);
    EXPECT_NEAR(player->audioPlayer->currentTime(), 2.5, 1e-6);
    EXPECT_EQ(text("player.minTimeLabel"), "00:02");
    EXPECT_NEAR(playedFraction(), 2.5 / 4, 1e-6);
    ASSERT_TRUE(posted);
    EXPECT_EQ((*posted)["time"].get<float>(), 2.5f);
    EXPECT_TRUE(console.contains("slider.value: 2.5"));
    EXPECT_TRUE(console.contains("Player updated time: 2.5"));
    time.advance(0.55);
    EXPECT_NEAR(player->timeSliderView->value(), 3.0, 0.05);
}

TEST_F(PlayerScreenTest, AnInterruptionPausesAndItsEndResumesOnlyWhenItSaysSo) {
    show({playerFixture("long.wav")});
    auto& session = AudioSession::sharedInstance();
    const auto shows = [this](const char* label) {
        return player->playPauseButton->accessibilityLabel == label;
    };

    session.postInterruption(AudioSessionInterruptionType::began);
    driver.settle();
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    EXPECT_TRUE(shows("Play"));
    session.postInterruption(AudioSessionInterruptionType::ended);
    driver.settle();
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    session.postInterruption(AudioSessionInterruptionType::ended, AudioSessionInterruptionOptionShouldResume);
    driver.settle();
    EXPECT_TRUE(player->audioPlayer->isPlaying());
    EXPECT_TRUE(shows("Pause"));

    // Headphones out pause; headphones in do not start playback.
    session.postRouteChange(AudioSessionRouteChangeReason::oldDeviceUnavailable);
    driver.settle();
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    EXPECT_TRUE(shows("Play"));
    session.postRouteChange(AudioSessionRouteChangeReason::newDeviceAvailable);
    driver.settle();
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    // A notification without its values changes nothing.
    NSNotificationCenter::defaultCenter().postNotificationName(AVAudioSessionInterruptionNotification,
                                                               &session);
    EXPECT_FALSE(player->audioPlayer->isPlaying());
}

// The play/pause button shows the player's real state: a file the player cannot open leaves no player,
// and the button shows "Play" (no alert), where the screen used to show it playing.
TEST_F(PlayerScreenTest, AFileThatCannotBeOpenedNeverShowsPlaying) {
    show({playerFixture("notes.mp3")});
    EXPECT_FALSE(player->audioPlayer);
    EXPECT_EQ(player->playPauseButton->accessibilityLabel, "Play");
    EXPECT_EQ(player->playPauseButton->currentImage()->name(), "play_player");
    EXPECT_FALSE(driver.alert());
    EXPECT_EQ(text("player.fileNameLabel"), "notes.mp3");
    EXPECT_EQ(text("player.minTimeLabel"), "00:00");
    EXPECT_EQ(text("player.maxTimeLabel"), "00:00");
    EXPECT_EQ(player->timeSliderView->maximumValue, 0.0f);

    // Nothing plays; the slider goes back to 0; the speed is still stored and shown.
    ASSERT_TRUE(driver.tap("player.playPauseButton"));
    EXPECT_EQ(player->playPauseButton->accessibilityLabel, "Play");
    ASSERT_TRUE(driver.type("player.seekSlider", "3"));
    EXPECT_EQ(player->timeSliderView->value(), 0.0f);
    ASSERT_TRUE(driver.tap("player.fastSpeedButton"));
    EXPECT_TRUE(player->fastSpeedButton->selected);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().floatForKey(SettingsKey::playbackSpeed), 1.5f);
    time.advance(1.0);
    EXPECT_EQ(heard.outputsOpened(), 0u);
}

// Without a list the controls get no identifiers either (setting them up needs a list).
TEST_F(PlayerScreenTest, AnEmptyListShowsTheIntro) {
    show({});
    EXPECT_FALSE(player->introView->hidden);
    EXPECT_EQ(player->fileNameLabel->text, "");
    EXPECT_EQ(player->fileSizeLabel->text, "0.0 mb");
    EXPECT_EQ(player->minTimeLabel->text, "0.0");
    EXPECT_EQ(player->maxTimeLabel->text, "0.0");
    EXPECT_NE(driver.screenText().find("Choose a recording"), std::string::npos);
    EXPECT_EQ(player->title(), "");
    EXPECT_TRUE(player->navigationItem().leftBarButtonItems.empty());
    EXPECT_EQ(player->playPauseButton->accessibilityLabel, "Play");
}

TEST_F(PlayerScreenTest, AnIndexOutsideTheListLeavesTheScenesTexts) {
    show({playerFixture("tone.wav")}, 3);
    EXPECT_FALSE(player->audioPlayer);
    EXPECT_EQ(text("player.fileNameLabel"), "");
    EXPECT_EQ(text("player.maxTimeLabel"), "00:00");
    EXPECT_TRUE(player->introView->hidden);
}

TEST_F(PlayerScreenTest, BackPausesStopsTheTimerAndLeaves) {
    show({playerFixture("tone.wav")});
    std::weak_ptr<PlayerViewController> gone = player;
    auto audio = player->audioPlayer;
    ASSERT_TRUE(driver.back());
    EXPECT_FALSE(audio->isPlaying());
    EXPECT_FALSE(player->timer);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);

    // Released with the screen: its player and observers go too.
    player.reset();
    audio.reset();
    driver.settle();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(heard.outputsOpenNow(), 0u);
    AudioSession::sharedInstance().postInterruption(AudioSessionInterruptionType::began);
}

// Nothing observes with handlePlayerUpdate: the slider's notification leaves playback alone. Run, it stops
// playing for good: the player pauses, the timer goes and "Play" shows; a later tick moves nothing.
TEST_F(PlayerScreenTest, HandlePlayerUpdateStopsPlayingAndTheTimer) {
    show({playerFixture("tone.wav")});
    NSNotificationCenter::defaultCenter().postNotificationName(kPlayerDidUpdateNotification, nullptr,
                                                               {{"time", 1.0f}});
    ASSERT_TRUE(player->audioPlayer->isPlaying());
    ASSERT_TRUE(player->timer);

    player->handlePlayerUpdate(NSNotification{kPlayerDidUpdateNotification, nullptr, {}});
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    EXPECT_FALSE(player->timer);
    EXPECT_EQ(player->playPauseButton->currentImage()->name(), "play_player");
    EXPECT_EQ(player->playPauseButton->accessibilityLabel, "Play");
    const double stoppedAt = player->audioPlayer->currentTime();
    time.advance(1.0);
    driver.settle();
    EXPECT_EQ(player->audioPlayer->currentTime(), stoppedAt);

    // Run again while paused: nothing starts.
    player->handlePlayerUpdate(NSNotification{kPlayerDidUpdateNotification, nullptr, {}});
    EXPECT_FALSE(player->audioPlayer->isPlaying());
    EXPECT_FALSE(player->timer);
}

} // namespace
