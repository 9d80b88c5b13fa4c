#include "platform/audio/AlsaCaptureSource.h"
#include "platform/audio/FileCaptureSource.h"
#include "platform/audio/SilenceCaptureSource.h"
#include "platform/audio/ToneCaptureSource.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// Everything a source hands out, read in blocks of 160 frames, up to a limit or its end.
std::vector<std::int16_t> readAll(AudioCaptureSource& source, std::size_t limit) {
    std::vector<std::int16_t> frames;
    std::int16_t block[160];
    while (frames.size() < limit) {
        auto read = source.read(block, 160);
        if (!read || *read == 0) break;
        frames.insert(frames.end(), block, block + *read);
    }
    return frames;
}

// Rising zero crossings per second.
double frequencyOf(const std::vector<std::int16_t>& frames) {
    int crossings = 0;
    for (std::size_t index = 1; index < frames.size(); ++index)
        if (frames[index - 1] < 0 && frames[index] >= 0) ++crossings;
    return crossings * static_cast<double>(testSampleRate) / static_cast<double>(frames.size());
}

TEST(CaptureSourcesTest, ToneIsAHalfScaleSineAtItsFrequency) {
    struct Case {
        double frequency;
    };
    for (Case testCase : {Case{440}, Case{1000}, Case{97.5}}) {
        ToneCaptureSource tone(testCase.frequency, testSampleRate, CapturePace::asFastAsPossible);
        const auto frames = readAll(tone, 4 * testSampleRate);
        ASSERT_EQ(frames.size(), 4u * testSampleRate);
        EXPECT_NEAR(frequencyOf(frames), testCase.frequency, 0.5) << testCase.frequency;
        EXPECT_EQ(*std::max_element(frames.begin(), frames.end()), 16384);
        EXPECT_EQ(frames[0], 0);
    }
}

TEST(CaptureSourcesTest, SilenceIsZeros) {
    SilenceCaptureSource silence(testSampleRate, CapturePace::asFastAsPossible);
    const auto frames = readAll(silence, testSampleRate);
    ASSERT_EQ(frames.size(), std::size_t(testSampleRate));
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](std::int16_t frame) { return frame == 0; }));
}

TEST(CaptureSourcesTest, RealTimePaceHandsFramesOutNoFasterThanAMicrophone) {
    SilenceCaptureSource silence(testSampleRate, CapturePace::realTime);
    const auto begin = std::chrono::steady_clock::now();
    readAll(silence, testSampleRate / 20); // 50 ms
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(45));
}

// A microphone's samples keep the wall clock: a reader away for longer than a sound card's buffer holds
// loses the sound of that time, and one console line says how much; a pause loses nothing and says
// nothing.
TEST(CaptureSourcesTest, AReaderFarBehindLosesTheSoundOfTheGapAndSaysHowMuchAndAPauseLosesNothing) {
    constexpr auto away = std::chrono::milliseconds(300);
    static_assert(away > CapturePacer::longestCatchUp);
    const auto lossesTold = [](const ConsoleCapture& console) {
        std::vector<double> lost;
        for (const auto& line : console.lines())
            if (const auto at = line.find(" s of sound was lost"); at != std::string::npos)
                lost.push_back(std::stod(line.substr(line.rfind(' ', at - 1) + 1)));
        return lost;
    };
    ConsoleCapture console;
    SilenceCaptureSource silence(testSampleRate, CapturePace::realTime);
    readAll(silence, 3 * 160);
    std::this_thread::sleep_for(away); // paused
    silence.readingResumes();
    readAll(silence, 3 * 160);
    EXPECT_TRUE(lossesTold(console).empty());

    std::this_thread::sleep_for(away); // the machine stalled
    readAll(silence, 3 * 160);
    const auto lost = lossesTold(console);
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_GE(lost[0], 0.29);
}

TEST(CaptureSourcesTest, FileIsResampledToOneChannelAtTheCaptureRateAndEnds) {
    TemporaryFolder folder;
    const std::string path = folder.file("stereo.wav");
    const std::string command =
        "ffmpeg -v error -f lavfi -i sine=frequency=500:sample_rate=44100:duration=0.5 "
        "-ac 2 -y '" +
        path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    auto source = FileCaptureSource::open(path, testSampleRate, CapturePace::asFastAsPossible);
    ASSERT_TRUE(source) << source.error().localizedDescription;
    const auto frames = readAll(**source, 10 * testSampleRate);
    EXPECT_NEAR(static_cast<double>(frames.size()), testSampleRate / 2.0, 32);
    EXPECT_NEAR(frequencyOf(frames), 500, 5);
    std::int16_t frame;
    EXPECT_EQ(*(*source)->read(&frame, 1), 0u);
}

TEST(CaptureSourcesTest, OpenFailuresAreErrors) {
    EXPECT_FALSE(
        FileCaptureSource::open("/nonexistent/sound.wav", testSampleRate, CapturePace::asFastAsPossible));
    auto alsa = AlsaCaptureSource::open("no-such-capture-device", testSampleRate);
    ASSERT_FALSE(alsa);
    EXPECT_NE(alsa.error().localizedDescription.find("no-such-capture-device"), std::string::npos);
}

} // namespace
