#include "device/SpeakerChoice.h"
#include "platform/audio/NullAudioOutput.h"
#include "support/ConsoleCapture.h"

#include <gtest/gtest.h>

namespace {

// ALSA's own "null" device stands for a sound card that opens; hw:97,0 for one that is not there.
TEST(SpeakerChoiceTest, EveryChoiceOpensItsOutput) {
    ConsoleCapture console;
    struct Case {
        const char* choice;
        bool soundCard;
    };
    for (const Case& test : {Case{"null", false}, Case{"alsa:null", true}, Case{"alsa:hw:97,0", false}}) {
        auto output = speakerOutputFactory(test.choice)({16000, 1});
        ASSERT_TRUE(output) << test.choice;
        EXPECT_EQ(dynamic_cast<NullAudioOutput*>(output->get()) == nullptr, test.soundCard) << test.choice;
    }
    // Only the missing card says so.
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_TRUE(console.contains("hw:97,0"));
}

} // namespace
