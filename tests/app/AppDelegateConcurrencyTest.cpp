#include "app/AppDelegateTestSupport.h"

#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

using AppDelegateConcurrencyTest = AppDelegateTest;

// Cloud screens show and hide the display from their own threads; the interface work of each call runs on
// the main queue in the order of the calls.
TEST_F(AppDelegateConcurrencyTest, DisplayCallsFromOtherThreadsTakeEffectInTheirOrder) {
    launch();
    std::atomic<bool> done{false};
    std::thread worker([this, &done] {
        for (int round = 0; round < 20; ++round) {
            delegate->showHud();
            delegate->setUpProgressViewWithTitle("Upload Progress", "take " + std::to_string(round));
            delegate->setProgressOfFileOperation(static_cast<float>(round) / 20);
            delegate->removeProgressview();
        }
        delegate->setUpProgressViewWithTitle("Download Progress", "last");
        delegate->setProgressOfFileOperation(0.75f);
        done = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&done] { return done.load(); }, 20));
    worker.join();
    settle();

    int shown = 0;
    for (const auto& view : delegate->window()->subviews())
        if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(view); hud && hud->isShown()) ++shown;
    EXPECT_EQ(shown, 1);
    ASSERT_TRUE(delegate->hud());
    EXPECT_EQ(delegate->hud()->label()->text, "Download Progress");
    EXPECT_EQ(delegate->hud()->progress(), 0.75f);
}

} // namespace
