/*
 * Tests the audio player on generated files under a manual clock, with HeardSound capturing what
 * reaches the output. The fixture's open builds a player and attaches a shared DelegateRecorder
 * that counts finishes and decode errors; time.advance drives playback, so position, finish count
 * and heard sample counts can be checked at chosen clock times. SoundMeasures helpers then check
 * the frequency and level of the heard sound. The cases cover playing to the end, rates, seeking,
 * pausing, interruptions, stopping and its closing of the output, joined MP3 streams, stereo files
 * and files that do not decode.
 */
#include "platform/audio/AVAudioPlayer.h"
#include "platform/audio/AudioSession.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/HeardSound.h"
#include "support/ManualTime.h"
#include "support/SoundMeasures.h"
#include "support/TemporaryFolder.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {

class DelegateRecorder : public AVAudioPlayerDelegate {
  public:
    // Counts every finish and records the player's position at the moment of the callback.
    void audioPlayerDidFinishPlaying(AVAudioPlayer& player, bool successfully) override {
        ++finished;
        finishedSuccessfully = successfully;
        positionWhenFinished = player.currentTime();
    }
    void audioPlayerDecodeErrorDidOccur(AVAudioPlayer&, std::optional<Error>) override { ++decodeErrors; }

    int finished = 0;
    bool finishedSuccessfully = false;
    // Stays at -1 until a finish is reported.
    double positionWhenFinished = -1;
    int decodeErrors = 0;
};

// Players over fixtures at 16 kHz, heard through the null output under a manual clock.
class AVAudioPlayerTest : public testing::Test {
  protected:
    // On failure the error is reported through EXPECT_TRUE and nullptr is returned, so each test's
    // ASSERT_TRUE(player) stops it there.
    std::shared_ptr<AVAudioPlayer> open(const std::string& name) {
        auto player = AVAudioPlayer::initWithContentsOfURL(URL::fileURLWithPath(folder.file(name)));
        EXPECT_TRUE(player) << player.error().localizedDescription;
        if (!player) return nullptr;
        (*player)->delegate = delegate;
        return *player;
    }
    // Seconds of what was heard, at the fixtures' rate.
    double heardSeconds() const { return static_cast<double>(heard.samples().size()) / 16000.0; }

    TemporaryFolder folder;
    ManualTime time;
    HeardSound heard;
    // Shared by every player a test opens, so tests that open several reset finished by hand.
    std::shared_ptr<DelegateRecorder> delegate = std::make_shared<DelegateRecorder>();
};

TEST_F(AVAudioPlayerTest, PlaysAFourSecondFileToItsEndAndSaysSoOnce) {
    makeAudioFile(folder.file("tone.wav"), "0.5*sin(2*PI*440*t)", 4.0);
    auto player = open("tone.wav");
    ASSERT_TRUE(player);
    // Four seconds at the default 16000 Hz; the same file gives 64000 heard samples at the end.
    EXPECT_NEAR(player->duration(), 4.0, 1e-9);
    ASSERT_TRUE(player->play());
    time.advance(3.9);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 3.9, 0.03);
    EXPECT_EQ(delegate->finished, 0);

    // 3.9 s plus 0.2 s passes the 4 s end, so exactly one finish is reported and the position goes
    // back to zero.
    time.advance(0.2);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_TRUE(delegate->finishedSuccessfully);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->currentTime(), 0.0);
    EXPECT_EQ(heard.samples().size(), 64000u);
    // Two more seconds after the end add neither samples nor finishes.
    time.advance(2.0);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(heard.samples().size(), 64000u);

    // Played again, it starts from the beginning.
    ASSERT_TRUE(player->play());
    time.advance(1.0);
    EXPECT_NEAR(player->currentTime(), 1.0, 0.03);
}

// Three seconds of a 440 Hz tone, then a second of silence: at each rate the tone keeps its pitch, and the
// silence comes when 3 s of the file have been played, after 3 / rate seconds of the clock.
TEST_F(AVAudioPlayerTest, EveryRatePlaysThatManySecondsOfTheFilePerSecondAtTheFilesPitch) {
    makeAudioFile(folder.file("tone-then-silence.wav"), "if(lt(t,3),0.5*sin(2*PI*440*t),0)", 4.0);
    for (const float rate : {0.5f, 1.0f, 1.5f}) {
        // A fresh HeardSound for each rate, so sound below holds only this rate's output.
        HeardSound heardAtRate;
        auto player = open("tone-then-silence.wav");
        ASSERT_TRUE(player);
        player->enableRate = true;
        player->setRate(rate);
        ASSERT_TRUE(player->play());
        time.advance(1.0);
        // After one clock second a file at rate 0.5 has played 0.5 s of its content.
        EXPECT_NEAR(player->currentTime(), rate, 0.03) << "rate " << rate;
        // Enough clock for the rest of the 4 s file at this rate, so it finishes once; finished is
        // then reset for the next rate.
        time.advance(4.0 / rate);
        EXPECT_EQ(delegate->finished, 1) << "rate " << rate;
        delegate->finished = 0;

        const auto sound = heardAtRate.samples();
        const double toneEnds = 3.0 / rate;
        // Measured over the tone only, ending 0.4 s before the clock time 3 / rate where the tone
        // stops.
        EXPECT_NEAR(dominantFrequency(sound, 1, 16000, 0.2, toneEnds - 0.4), 440.0, 2.0) << "rate " << rate;
        EXPECT_GT(levelDecibels(sound, 1, 16000, toneEnds - 0.1, 0.05), -12.0) << "rate " << rate;
        // Just past the tone's end the file is silent, at 0.5 three file seconds end at 6 s of
        // clock.
        EXPECT_LT(levelDecibels(sound, 1, 16000, toneEnds + 0.1, 0.05), -60.0) << "rate " << rate;
        // The whole file takes 4 / rate clock seconds, e.g. 8 s at rate 0.5.
        EXPECT_NEAR(static_cast<double>(sound.size()) / 16000.0, 4.0 / rate, 0.1) << "rate " << rate;
    }
}

// A second of each of four tones, so where the sound continues tells where the player went.
TEST_F(AVAudioPlayerTest, SeekMovesThePositionAndPlaysOnFromThere) {
    // The frequency is 300 + 200 times the whole second: 300, 500, 700 and 900 Hz.
    makeAudioFile(folder.file("steps.wav"), "0.5*sin(2*PI*(300+200*floor(t))*t)", 4.0);
    auto player = open("steps.wav");
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->play());
    time.advance(0.5);
    // Seeking at 0.5 s of play to 2.25 s, then 0.5 s later the position is 2.75 s, inside the
    // third second, 700 Hz.
    player->setCurrentTime(2.25);
    EXPECT_NEAR(player->currentTime(), 2.25, 1e-9);
    time.advance(0.5);
    EXPECT_NEAR(player->currentTime(), 2.75, 0.03);
    // What was heard last is the third tone.
    EXPECT_NEAR(dominantFrequency(heard.samples(), 1, 16000, heardSeconds() - 0.4, 0.35), 700.0, 3.0);

    // Out of range: before the start is the start; past the end is the end, and the file has ended.
    player->setCurrentTime(-3);
    // Below zero sets the start.
    EXPECT_EQ(player->currentTime(), 0.0);
    player->setCurrentTime(99);
    // Above the end sets the 4 s duration, and the next 0.1 s reports the finish.
    EXPECT_NEAR(player->currentTime(), 4.0, 1e-9);
    time.advance(0.1);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_FALSE(player->isPlaying());

    // A paused player moves without playing.
    player->setCurrentTime(3.5);
    time.advance(1.0);
    EXPECT_EQ(player->currentTime(), 3.5);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AVAudioPlayerTest, PauseKeepsThePositionUntilPlayContinuesThere) {
    makeAudioFile(folder.file("steps.wav"), "0.5*sin(2*PI*(300+200*floor(t))*t)", 4.0);
    auto player = open("steps.wav");
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->play());
    // Paused at 1.5 s; five clock seconds later neither position nor heard samples have moved.
    time.advance(1.5);
    player->pause();
    const double paused = player->currentTime();
    EXPECT_NEAR(paused, 1.5, 0.03);
    const auto heardBefore = heard.samples().size();
    time.advance(5.0);
    EXPECT_EQ(player->currentTime(), paused);
    EXPECT_EQ(heard.samples().size(), heardBefore);
    EXPECT_EQ(delegate->finished, 0);

    ASSERT_TRUE(player->play());
    time.advance(0.8);
    // 1.5 plus 0.8 is 2.3 s, again in the 700 Hz second.
    EXPECT_NEAR(player->currentTime(), paused + 0.8, 0.03);
    EXPECT_NEAR(dominantFrequency(heard.samples(), 1, 16000, heardSeconds() - 0.3, 0.25), 700.0, 3.0);
}

TEST_F(AVAudioPlayerTest, RateCountsOnlyWhenEnabledAndStaysBetweenHalfAndDouble) {
    makeAudioFile(folder.file("tone.wav"), "0.5*sin(2*PI*440*t)", 4.0);
    auto player = open("tone.wav");
    ASSERT_TRUE(player);
    // Ignored until enableRate is set, so rate stays 1.
    player->setRate(1.5);
    EXPECT_EQ(player->rate(), 1.0f);
    player->enableRate = true;
    const std::pair<float, float> cases[] = {
        {1.5f, 1.5f}, {3.0f, 2.0f}, {0.1f, 0.5f}, {2.0f, 2.0f}, {0.5f, 0.5f}};
    for (const auto& [asked, got] : cases) {
        player->setRate(asked);
        EXPECT_EQ(player->rate(), got) << asked;
    }
    // A change while playing counts from where the player stands.
    player->setRate(1.0f);
    ASSERT_TRUE(player->play());
    time.advance(1.0);
    player->setRate(2.0f);
    time.advance(1.0);
    // One second at rate 1 then one at rate 2 reaches 1 + 2 = 3 s of file.
    EXPECT_NEAR(player->currentTime(), 3.0, 0.05);
}

TEST_F(AVAudioPlayerTest, AnInterruptionPausesAndItsEndLeavesTheDecisionToTheOwner) {
    makeAudioFile(folder.file("tone.wav"), "0.5*sin(2*PI*440*t)", 4.0);
    auto player = open("tone.wav");
    ASSERT_TRUE(player);
    ASSERT_TRUE(player->play());
    time.advance(1.0);
    // The start of an interruption pauses the player at its place.
    AudioSession::sharedInstance().postInterruption(AudioSessionInterruptionType::began);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 1.0, 0.03);
    // Even with the resume option, the player stays paused after the interruption ends.
    AudioSession::sharedInstance().postInterruption(AudioSessionInterruptionType::ended,
                                                    AudioSessionInterruptionOptionShouldResume);
    time.advance(1.0);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AVAudioPlayerTest, StopClosesTheOutputAndKeepsThePosition) {
    makeAudioFile(folder.file("tone.wav"), "0.5*sin(2*PI*440*t)", 4.0);
    auto player = open("tone.wav");
    ASSERT_TRUE(player);
    // prepareToPlay opens the output before play.
    ASSERT_TRUE(player->prepareToPlay());
    EXPECT_EQ(heard.outputsOpenNow(), 1u);
    ASSERT_TRUE(player->play());
    time.advance(1.0);
    // Stop closes the output but, unlike a finish, keeps the position.
    player->stop();
    EXPECT_EQ(heard.outputsOpenNow(), 0u);
    EXPECT_NEAR(player->currentTime(), 1.0, 0.03);
    ASSERT_TRUE(player->play());
    // Play after a stop opens a second output.
    EXPECT_EQ(heard.outputsOpened(), 2u);
    time.advance(0.5);
    EXPECT_NEAR(player->currentTime(), 1.5, 0.03);
    // Destroying the player closes any output it still holds.
    player.reset();
    EXPECT_EQ(heard.outputsOpenNow(), 0u);
}

// Speech recorded by the recorder: a continued recording of two MP3 streams plays whole, and in stereo.
TEST_F(AVAudioPlayerTest, ContinuedRecordingsAndEveryPlayableKindPlayWhole) {
    const std::string tone = "0.5*sin(2*PI*440*t)";
    // Two one-second MP3 streams at different bitrates, with no Xing header and no ID3v2 tag,
    // joined into one file.
    makeAudioFile(folder.file("one.mp3"), tone, 1.0, 16000, 1, "-b:a 64k -write_xing 0 -id3v2_version 0");
    makeAudioFile(folder.file("two.mp3"), tone, 1.0, 16000, 1, "-b:a 128k -write_xing 0 -id3v2_version 0");
    {
        std::ofstream joined(folder.file("continued.mp3"), std::ios::binary);
        joined << std::ifstream(folder.file("one.mp3"), std::ios::binary).rdbuf()
               << std::ifstream(folder.file("two.mp3"), std::ios::binary).rdbuf();
    }
    // The same tone on both channels of a two-second stereo file.
    makeAudioFile(folder.file("stereo.m4a"), tone + "|" + tone, 2.0, 16000, 2, "-c:a aac -b:a 96k");
    for (const char* name : {"continued.mp3", "stereo.m4a"}) {
        // A fresh HeardSound per file; its format gives the channel count used below.
        HeardSound heardFile;
        auto player = open(name);
        ASSERT_TRUE(player) << name;
        EXPECT_NEAR(player->duration(), 2.0, 0.2) << name; // each MP3 stream adds its codec delay
        ASSERT_TRUE(player->play());
        // 2.5 s covers the about 2 s duration, so the file finishes once.
        time.advance(2.5);
        EXPECT_EQ(delegate->finished, 1) << name;
        delegate->finished = 0;
        const int channels = heardFile.format().channels;
        // Heard samples divided by channels and by 16000 give seconds, which must match the
        // reported duration within 0.1 s.
        EXPECT_NEAR(static_cast<double>(heardFile.samples().size()) / channels / 16000.0, player->duration(),
                    0.1)
            << name;
        EXPECT_NEAR(dominantFrequency(heardFile.samples(), channels, 16000, 1.2, 0.5), 440.0, 2.0) << name;
    }
}

TEST_F(AVAudioPlayerTest, AFileThatDoesNotDecodeMakesNoPlayer) {
    // Text under an MP3 name, and a file that does not exist, must make no player.
    writeTextFile(folder.file("notes.mp3"), "not sound at all");
    for (const char* name : {"notes.mp3", "missing.wav"}) {
        auto player = AVAudioPlayer::initWithContentsOfURL(URL::fileURLWithPath(folder.file(name)));
        EXPECT_FALSE(player) << name;
    }
}

} // namespace
