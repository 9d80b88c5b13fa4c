/*
 * Tests PlayerWaveformView playing an audio file from a folder. It covers how the view finds the
 * record from currentPath and dict, sets up its slider and player, draws the two waveform images,
 * reports the position through its callback, and stops its timer. The fixture wires the view as an
 * embedder would before each test, and play() points it at a fixture file and calls prepareAudios.
 * Time moves only through ManualTime's advance, so timer ticks happen only when a test advances
 * it.
 */
#include "player/PlayerWaveformView.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/CAShapeLayer.h"
#include "player/PlayerFixtures.h"
#include "shared/SettingsKeys.h"
#include "support/ConsoleCapture.h"
#include "support/DataFolderTest.h"
#include "support/HeardSound.h"
#include "support/ManualTime.h"

#include <gtest/gtest.h>

namespace {

// The view as a scene would embed it: its two image views one over the other, a slider, two constraints.
class PlayerWaveformViewTest : public DataFolderTest {
  protected:
    // Both image views get one 300 by 120 frame, so the playback waveform lies exactly over the
    // full one. The height constraints start at 120 so a later check can see them unchanged.
    void SetUp() override {
        DataFolderTest::SetUp();
        const CGRect frame = CGRectMake(0, 0, 300, 120);
        view->waveformImageView = std::make_shared<UIImageView>(frame, nullptr);
        view->playbackWaveformImageView = std::make_shared<UIImageView>(frame, nullptr);
        view->addSubview(view->waveformImageView);
        view->addSubview(view->playbackWaveformImageView);
        view->addSubview(slider);
        view->timeSliderView = slider;
        view->waveformImageViewHConstraint = std::make_shared<NSLayoutConstraint>(120);
        view->playbackWaveformImageViewHConstraint = std::make_shared<NSLayoutConstraint>(120);
        // Every reported position is kept, so tests can check the last one and how many came.
        view->callback = [this](float seconds) { reported.push_back(seconds); };
    }
    void play(const std::string& fixture) {
        const std::string path = playerFixture(fixture);
        // The folder goes in currentPath and the bare file name in dict; these are the two parts
        // the view joins to find the record.
        view->currentPath = path.substr(0, path.rfind('/'));
        view->dict = {{"filename", fixture}};
        view->prepareAudios();
    }

    ConsoleCapture console;
    ManualTime time;
    HeardSound heard;
    std::shared_ptr<PlayerWaveformView> view =
        std::make_shared<PlayerWaveformView>(CGRectMake(0, 0, 300, 200));
    std::shared_ptr<UISlider> slider = std::make_shared<UISlider>(CGRectMake(0, 150, 300, 30));
    std::vector<float> reported;
};

TEST_F(PlayerWaveformViewTest, TheRecordIsTheNamedFileInTheFolder) {
    // With no dict there is no record, and prepareAudios then makes neither a player nor a timer.
    EXPECT_FALSE(view->currentRecord());
    view->prepareAudios();
    EXPECT_FALSE(view->audioPlayer);
    EXPECT_FALSE(view->timer);

    view->dict = {{"filename", "a.mp3"}};
    // An empty currentPath joins as the root folder. A filename that is not a string gives no
    // record.
    EXPECT_EQ(view->currentRecord()->path(), "/a.mp3");
    view->currentPath = "/recordings";
    EXPECT_EQ(view->currentRecord()->path(), "/recordings/a.mp3");
    view->dict = {{"filename", 7}};
    EXPECT_FALSE(view->currentRecord());
}

TEST_F(PlayerWaveformViewTest, PlaysTheFileWithItsWaveformAndReportsThePosition) {
    play("tone.wav");
    ASSERT_TRUE(view->audioPlayer);
    EXPECT_TRUE(view->audioPlayer->isPlaying());
    // The slider starts hidden, and its maximum is the file's length in seconds, 4 for tone.wav.
    EXPECT_TRUE(slider->hidden);
    EXPECT_EQ(slider->maximumValue, 4.0f);
    EXPECT_EQ(slider->thumbImageForState(UIControlStateNormal)->name(), "Thumb");

    // The waveform is drawn asynchronously, so the main run loop runs until the image appears or
    // 20 s pass.
    ASSERT_TRUE(RunLoop::main().runUntil([this] { return view->waveformImageView->image != nullptr; }, 20));
    const auto& yellow = view->waveformImageView->image->pixels();
    const auto& black = view->playbackWaveformImageView->image->pixels();
    bool drawn = false;
    // The images hold 4 bytes a pixel with alpha last. Only pixels with some alpha count as drawn,
    // and the loop requires at least one.
    for (std::size_t pixel = 0; pixel * 4 < yellow.size(); ++pixel) {
        if (yellow[pixel * 4 + 3] == 0) continue;
        drawn = true;
        EXPECT_EQ(yellow[pixel * 4 + 2], 0); // yellow has no blue
        EXPECT_EQ(black[pixel * 4], 0);      // black has no red
    }
    EXPECT_TRUE(drawn);
    // On a phone the heights stay as the embedder made them.
    EXPECT_EQ(view->waveformImageViewHConstraint->constant, 120);

    // After 1.05 s the last report is close to 1 s. The mask over the playback waveform then
    // reaches a quarter of the 300-point width (about 75), since 1 of the 4 seconds has played.
    time.advance(1.05);
    ASSERT_FALSE(reported.empty());
    EXPECT_NEAR(reported.back(), 1.0, 0.03);
    EXPECT_EQ(slider->value(), reported.back());
    const auto mask = std::dynamic_pointer_cast<CAShapeLayer>(view->playbackWaveformImageView->layer().mask);
    ASSERT_TRUE(mask);
    EXPECT_NEAR(mask->path.subpaths().front().points[1].x, 300 * 1.0 / 4, 3);
}

TEST_F(PlayerWaveformViewTest, BackSkipGoesToAnAbsoluteTimeAndTheSpeedIsStored) {
    play("long.wav");
    // The argument is a time to go to, not an amount to go back: after 30 and then 5, the position
    // is 5.
    view->backSkipWithTime(30);
    view->backSkipWithTime(5);
    EXPECT_NEAR(view->audioPlayer->currentTime(), 5, 1e-6);
    view->setPlaybackSpeedWithSpeed(1.5f);
    EXPECT_EQ(view->audioPlayer->rate(), 1.5f);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults().floatForKey(SettingsKey::playbackSpeed), 1.5f);
    // At rate 1.5, one second moves the position from 5 to 6.5.
    time.advance(1.0);
    EXPECT_NEAR(view->audioPlayer->currentTime(), 6.5, 0.05);
}

TEST_F(PlayerWaveformViewTest, PauseStopAndTheEndStopTheTimer) {
    play("tone.wav");
    view->pause();
    EXPECT_FALSE(view->timer);
    EXPECT_FALSE(view->audioPlayer->isPlaying());
    view->plays();
    EXPECT_TRUE(view->timer);
    // 4.5 s passes the 4 s end of tone.wav, so the timer is gone and later time brings no new
    // reports.
    time.advance(4.5);
    EXPECT_FALSE(view->timer);
    EXPECT_FALSE(view->audioPlayer->isPlaying());
    const auto reports = reported.size();
    time.advance(1.0);
    EXPECT_EQ(reported.size(), reports);

    // A file that does not open leaves no player: the timer still runs, nothing is reported.
    play("notes.mp3");
    EXPECT_FALSE(view->audioPlayer);
    // With no player, the slider's maximum falls back to 0.
    EXPECT_EQ(slider->maximumValue, 0.0f);
    EXPECT_TRUE(view->timer);
    time.advance(0.5);
    EXPECT_EQ(reported.size(), reports);
}

} // namespace
