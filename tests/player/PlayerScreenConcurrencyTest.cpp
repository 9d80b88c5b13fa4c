#include "platform/audio/AudioOutputFactories.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/RunLoop.h"
#include "player/PlayerFixtures.h"
#include "player/PlayerScreenTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The screen on a sound card's thread (ALSA's "null" device takes the sound as fast as it comes) while its
// waveform is analysed on a global queue: both hop back to the main queue, and neither outlives the screen.
class PlayerScreenConcurrencyTest : public PlayerScreenTest {
  protected:
    void SetUp() override {
        PlayerScreenTest::SetUp();
        AudioSession::sharedInstance().setOutputFactory(alsaOutputFactory("null"));
    }
    void TearDown() override { AudioSession::sharedInstance().setOutputFactory(nullOutputFactory()); }
};

TEST_F(PlayerScreenConcurrencyTest, PlaysToTheEndOnTheCardsThreadWithItsWaveform) {
    show({playerFixture("long.wav")});
    ASSERT_TRUE(RunLoop::main().runUntil(
        [this] { return !player->audioPlayer->isPlaying() && player->waveformImageView->image; }, 30));
    driver.settle();
    EXPECT_EQ(player->playPauseButton->accessibilityLabel, "Play");
    EXPECT_EQ(player->timeSliderView->value(), player->timeSliderView->maximumValue);
}

TEST_F(PlayerScreenConcurrencyTest, AScreenLeftAtOnceHearsNothingMore) {
    std::vector<std::weak_ptr<WaveformImageDrawer>> drawers;
    for (int round = 0; round < 5; ++round) {
        show({playerFixture("long.wav")});
        std::weak_ptr<PlayerViewController> gone = player;
        drawers.push_back(player->waveformImageDrawer);
        ASSERT_TRUE(driver.tap("player.fastSpeedButton"));
        ASSERT_TRUE(driver.back());
        player.reset();
        driver.settle();
        EXPECT_TRUE(gone.expired());
    }
    // The analyses still running finish on their queue, let their drawers go and find no screen.
    EXPECT_TRUE(RunLoop::main().runUntil(
        [&drawers] {
            return std::all_of(drawers.begin(), drawers.end(),
                               [](const auto& drawer) { return drawer.expired(); });
        },
        30));
}

} // namespace
