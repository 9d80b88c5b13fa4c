#include "device/DeviceTestSupport.h"

#include "app/ApplicationResources.h"
#include "cloud/ftp/ListController.h"
#include "cloud/ftp/NetworkManager.h"

#include <gtest/gtest.h>

namespace {

// An FTP browser whose next step waits to start, as a tree scan's next folder does between listings.
class SteppingBrowser : public ListController {
  public:
    bool stepped = false;
    void stepAfter(double seconds) {
        startAfter(seconds, [](ListController& self) { static_cast<SteppingBrowser&>(self).stepped = true; });
    }
};

class DeviceFTPWaitTest : public DeviceTest {};

// No network operation runs while the step waits, longer than the quiet spell "ftp wait" asks for: the wait
// still lasts until the step has started.
TEST_F(DeviceFTPWaitTest, FtpWaitWaitsForAStepThatWaitsToStart) {
    registerApplicationResources();
    auto browser = std::make_shared<SteppingBrowser>();
    show(browser);
    browser->view();
    browser->stepAfter(2);
    ASSERT_TRUE(browser->hasDelayedStart());
    const std::string output = run("ftp wait\nquit\n", Echo::on);
    EXPECT_TRUE(browser->stepped) << output;
    EXPECT_FALSE(browser->hasDelayedStart());
    EXPECT_EQ(NetworkManager::sharedInstance().networkOperationCount(), 0);
}

} // namespace
