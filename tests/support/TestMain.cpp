#include "support/DataFolderTest.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    RunLoop::main(); // tests run on the main thread, which owns the main run loop
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new TestDataFolderEnvironment());
    return RUN_ALL_TESTS();
}
