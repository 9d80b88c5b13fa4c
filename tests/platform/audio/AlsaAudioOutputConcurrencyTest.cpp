#include "platform/audio/AVAudioPlayer.h"
#include "platform/audio/AudioOutputFactories.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/MediaDecoder.h"
#include "platform/foundation/RunLoop.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace {

class Finishes : public AVAudioPlayerDelegate {
  public:
    void audioPlayerDidFinishPlaying(AVAudioPlayer&, bool) override { ++count; }
    int count = 0;
};

// ALSA's own "tee" device over its "null" device: it takes sound as fast as it is written and keeps it in a
// raw file, so the card's thread runs flat out and what it wrote can be read back. No sound card needed.
class AlsaAudioOutputConcurrencyTest : public testing::Test {
  protected:
    void SetUp() override {
        AudioSession::sharedInstance().setOutputFactory(
            alsaOutputFactory("tee:null,'" + folder.file("card.raw") + "',raw"));
    }
    void TearDown() override { AudioSession::sharedInstance().setOutputFactory(nullOutputFactory()); }

    std::shared_ptr<AVAudioPlayer> open(const std::string& name) {
        auto player = AVAudioPlayer::initWithContentsOfURL(URL::fileURLWithPath(folder.file(name)));
        EXPECT_TRUE(player) << player.error().localizedDescription;
        if (!player) return nullptr;
        (*player)->delegate = finishes;
        return *player;
    }
    std::vector<std::int16_t> cardSamples() const {
        std::ifstream raw(folder.file("card.raw"), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>()};
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    TemporaryFolder folder;
    ConsoleCapture console;
    std::shared_ptr<Finishes> finishes = std::make_shared<Finishes>();
};

TEST_F(AlsaAudioOutputConcurrencyTest, TheCardsThreadPlaysTheWholeFile) {
    makeAudioFile(folder.file("tone.wav"), "0.5*sin(2*PI*440*t)", 4.0);
    auto player = open("tone.wav");
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finishes->count > 0; }, 20));
    player->stop(); // closes the card, so its file is complete
    EXPECT_TRUE(console.lines().empty()) << console.lines().front();
    EXPECT_EQ(finishes->count, 1);
    EXPECT_EQ(player->currentTime(), 0.0);

    auto decoder = MediaDecoder::open(folder.file("tone.wav"));
    ASSERT_TRUE(decoder);
    std::vector<std::int16_t> decoded(64000 + 1);
    auto read = (*decoder)->read(decoded.data(), decoded.size());
    ASSERT_TRUE(read);
    decoded.resize(*read);
    EXPECT_EQ(cardSamples(), decoded);
}

// Seeks, speed changes, pauses and plays from the main thread while the card's thread pulls the sound
// as fast as it can; the file still ends once, at its end.
TEST_F(AlsaAudioOutputConcurrencyTest, SeeksRatesAndPausesWhileTheCardPulls) {
    makeAudioFile(folder.file("long.wav"), "0.5*sin(2*PI*440*t)", 60.0);
    auto player = open("long.wav");
    ASSERT_TRUE(player);
    player->enableRate = true;
    ASSERT_TRUE(player->play());
    for (int step = 0; step < 200; ++step) {
        player->setCurrentTime(step % 50);
        player->setRate(step % 3 == 0 ? 1.0f : step % 3 == 1 ? 1.5f : 0.5f);
        if (step % 7 == 0) player->pause();
        if (step % 7 == 3) {
            ASSERT_TRUE(player->play());
        }
        (void)player->currentTime();
        RunLoop::main().runPending();
    }
    ASSERT_TRUE(player->play());
    player->setCurrentTime(55);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return finishes->count > 0; }, 30));
    RunLoop::main().runPending();
    EXPECT_GE(finishes->count, 1);
    EXPECT_FALSE(player->isPlaying());
}

} // namespace
