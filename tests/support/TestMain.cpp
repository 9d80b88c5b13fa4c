#include "support/DataFolderTest.h"

#include "platform/audio/AudioOutputFactories.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/RunLoop.h"

#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    RunLoop::main(); // tests run on the main thread, which owns the main run loop
    // No test plays on a sound card: players sound through the null output, paced by the run loop's clock.
    AudioSession::sharedInstance().setOutputFactory(nullOutputFactory());
    // Names are ordered in the root locale's way whatever the machine's language is.
    ::setenv("LC_ALL", "C.UTF-8", 1);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new TestDataFolderEnvironment());
    return RUN_ALL_TESTS();
}
