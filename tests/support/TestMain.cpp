#include "support/DataFolderTest.h"

#include "platform/audio/AudioOutputFactories.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    RunLoop::main(); // tests run on the main thread, which owns the main run loop
    // No test plays on a sound card: players sound through the null output, paced by the run loop's clock.
    AudioSession::sharedInstance().setOutputFactory(nullOutputFactory());
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new TestDataFolderEnvironment());
    return RUN_ALL_TESTS();
}
