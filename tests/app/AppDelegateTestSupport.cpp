#include "app/AppDelegateTestSupport.h"

#include "app/AppDelegate.h"
#include "app/ApplicationResources.h"
#include "device/ScreenPrinter.h"
#include "passcode/PasscodeCoordinator.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "shared/AppServices.h"

#include <sstream>

void AppDelegateTest::SetUp() {
    DataFolderTest::SetUp();
    registerApplicationResources();
    UIApplication::sharedApplication().reset();
    PasscodeCoordinator::resetSharedCoordinator();
    resetAppServices();
    delegate = std::make_shared<AppDelegate>();
}

void AppDelegateTest::TearDown() {
    settle();
    (void)DispatchQueue::waitUntilGlobalQueuesIdle(std::chrono::seconds(5));
    settle();
    UIApplication::sharedApplication().reset();
    PasscodeCoordinator::resetSharedCoordinator();
    resetAppServices();
}

void AppDelegateTest::launch() {
    UIApplication::sharedApplication().launch(delegate);
    settle();
}

void AppDelegateTest::settle() {
    for (int turn = 0; turn < 10; ++turn)
        RunLoop::main().runPending();
}

std::string AppDelegateTest::screenText() {
    TouchInput touches;
    ScreenPrinter printer(touches);
    std::ostringstream text;
    printer.print(text);
    return text.str();
}
