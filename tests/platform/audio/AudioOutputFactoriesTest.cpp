#include "platform/audio/AudioOutputFactories.h"
#include "platform/audio/NullAudioOutput.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace {

// A machine without that sound card still plays, at the null output's pace, and says so once.
TEST(AudioOutputFactoriesTest, AMissingSoundCardFallsBackToTheNullOutputWithOneLine) {
    ConsoleCapture console;
    auto factory = alsaOutputFactory("hw:97,0");
    for (int open = 0; open < 3; ++open) {
        auto output = factory({16000, 1});
        ASSERT_TRUE(output);
        EXPECT_TRUE(dynamic_cast<NullAudioOutput*>(output->get()));
    }
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains("hw:97,0"));
    EXPECT_TRUE(console.contains("null output"));
}

TEST(AudioOutputFactoriesTest, AnAlsaDeviceThatOpensIsUsed) {
    ConsoleCapture console;
    auto output = alsaOutputFactory("null")({44100, 2});
    ASSERT_TRUE(output);
    EXPECT_FALSE(dynamic_cast<NullAudioOutput*>(output->get()));
    EXPECT_EQ((*output)->format().channels, 2);
    EXPECT_TRUE(console.lines().empty());
}

} // namespace
