#include "device/MicrophoneChoice.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Half a second from the source the choice opens, or nothing when it cannot be opened.
std::optional<std::vector<std::int16_t>> firstHalfSecond(const std::string& choice) {
    auto source = microphoneSourceFactory(choice, CapturePace::asFastAsPossible)(testSampleRate);
    if (!source) return std::nullopt;
    std::vector<std::int16_t> frames(testSampleRate / 2);
    std::size_t filled = 0;
    while (filled < frames.size()) {
        auto read = (*source)->read(frames.data() + filled, frames.size() - filled);
        if (!read || *read == 0) break;
        filled += *read;
    }
    frames.resize(filled);
    return frames;
}

int risingZeroCrossings(const std::vector<std::int16_t>& frames) {
    int crossings = 0;
    for (std::size_t index = 1; index < frames.size(); ++index)
        if (frames[index - 1] < 0 && frames[index] >= 0) ++crossings;
    return crossings;
}

TEST(MicrophoneChoiceTest, EveryChoiceOpensItsSource) {
    TemporaryFolder folder;
    const std::string wav = folder.file("voice.wav");
    ASSERT_EQ(
        std::system(("ffmpeg -v error -f lavfi -i sine=frequency=300:duration=1 -y '" + wav + "'").c_str()),
        0);
    struct Case {
        std::string choice;
        int expectedCrossings; // in half a second
    };
    const Case cases[] = {{"silence", 0}, {"tone", 220}, {"tone:1000", 500}, {"file:" + wav, 150}};
    for (const Case& testCase : cases) {
        ConsoleCapture console;
        const auto frames = firstHalfSecond(testCase.choice);
        ASSERT_TRUE(frames) << testCase.choice;
        EXPECT_EQ(frames->size(), std::size_t(testSampleRate / 2)) << testCase.choice;
        EXPECT_NEAR(risingZeroCrossings(*frames), testCase.expectedCrossings, 1) << testCase.choice;
        EXPECT_TRUE(console.lines().empty()) << testCase.choice;
    }
}

TEST(MicrophoneChoiceTest, AnInputThatCannotBeOpenedSaysSoInOneLineNamingTheOtherChoices) {
    for (const std::string choice : {"alsa:no-such-device", "file:/nonexistent/voice.wav", "tone:loud"}) {
        ConsoleCapture console;
        EXPECT_FALSE(firstHalfSecond(choice)) << choice;
        EXPECT_EQ(console.lines().size(), 1u) << choice;
    }
    ConsoleCapture console;
    EXPECT_FALSE(firstHalfSecond("alsa:no-such-device"));
    EXPECT_TRUE(console.contains("no-such-device"));
    for (const char* other : {"alsa:DEVICE", "file:PATH", "tone[:HZ]", "silence"})
        EXPECT_TRUE(console.contains(other)) << other;
}

// A tone that is not a number, or at or above half the capture rate, would record silence or a false
// pitch: it is refused with a line that says what is wanted.
TEST(MicrophoneChoiceTest, AToneTheCaptureRateCannotCarryIsRefused) {
    for (const std::string choice :
         {"tone:nan", "tone:inf", "tone:-inf", "tone:0", "tone:8000", "tone:12000.5"}) {
        ConsoleCapture console;
        EXPECT_FALSE(firstHalfSecond(choice)) << choice;
        ASSERT_EQ(console.lines().size(), 1u) << choice;
        EXPECT_TRUE(console.contains("8000 Hz")) << console.lines()[0];
    }
    ConsoleCapture console;
    EXPECT_TRUE(firstHalfSecond("tone:7999"));
    EXPECT_TRUE(console.lines().empty());
}

TEST(MicrophoneChoiceTest, TheDefaultSoundCardEitherOpensOrSaysSoOnce) {
    ConsoleCapture console;
    const bool opened = microphoneSourceFactory("alsa", CapturePace::realTime)(testSampleRate).ok();
    if (opened) {
        EXPECT_TRUE(console.lines().empty());
    } else {
        ASSERT_EQ(console.lines().size(), 1u);
        EXPECT_TRUE(console.contains("\"default\""));
        EXPECT_TRUE(console.contains("silence"));
    }
}

} // namespace
