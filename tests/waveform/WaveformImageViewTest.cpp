/*
 * Tests when a WaveformImageView starts a new rendering: on a new URL, on any configuration set,
 * on a layout that changes its size, and after reset. The fixture uses a 100 × 40 view. rendersOn
 * puts a placeholder image in place, applies a change, runs one main-queue turn and reports
 * whether the image was replaced. Because the URLs can't be opened, the drawer answers at once
 * with no image, so any rendering that ran shows up within that one turn.
 */
#include "waveform/WaveformImageView.h"

#include "platform/foundation/RunLoop.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace {

using namespace Waveform;

// Unreadable files make the drawer answer at once, so whether a rendering ran shows, one main-queue turn
// later, in whether the placeholder image was replaced.
class WaveformImageViewTest : public testing::Test {
  protected:
    void SetUp() override {
        view = std::make_shared<WaveformImageView>(CGRectMake(0, 0, 100, 40));
        // Laying out here gives the view its size before any URL arrives.
        view->layoutIfNeeded();
    }
    void show(const URL& url) {
        view->setWaveformAudioURL(url);
        RunLoop::main().runPending();
    }
    bool rendersOn(const std::function<void()>& change) {
        view->image = placeholder;
        change();
        RunLoop::main().runPending();
        // A replacement by no image counts too, since a failed load leaves the image empty.
        return view->image != placeholder;
    }

    ConsoleCapture console;
    std::shared_ptr<WaveformImageView> view;
    const std::shared_ptr<UIImage> placeholder = std::make_shared<UIImage>("placeholder", CGSize{1, 1});
    const URL first = URL::fileURLWithPath("/nonexistent/first.m4a");
    const URL second = URL::fileURLWithPath("/nonexistent/second.m4a");
};

TEST_F(WaveformImageViewTest, TheSameUrlRendersOnceAndAnotherAgain) {
    EXPECT_TRUE(rendersOn([&] { view->setWaveformAudioURL(first); }));
    EXPECT_FALSE(rendersOn([&] { view->setWaveformAudioURL(first); }));
    EXPECT_TRUE(rendersOn([&] { view->setWaveformAudioURL(second); }));
    // Clearing the URL replaces the image with none, and clearing it again starts nothing.
    EXPECT_TRUE(rendersOn([&] { view->setWaveformAudioURL(std::nullopt); }));
    EXPECT_FALSE(view->image);
    EXPECT_FALSE(rendersOn([&] { view->setWaveformAudioURL(std::nullopt); }));
}

TEST_F(WaveformImageViewTest, AnEqualConfigurationStillRenders) {
    show(first);
    // The view doesn't compare configurations: setting the current one again still renders.
    EXPECT_TRUE(rendersOn([&] { view->setConfiguration(view->configuration()); }));
}

TEST_F(WaveformImageViewTest, OnlyALayoutThatChangesTheSizeRenders) {
    show(first);
    EXPECT_FALSE(rendersOn([&] {
        view->setNeedsLayout();
        view->layoutIfNeeded();
    }));
    EXPECT_TRUE(rendersOn([&] {
        view->setFrame(CGRectMake(0, 0, 120, 40));
        view->layoutIfNeeded();
    }));
    // The size that triggered the rendering is recorded as the last rendered size.
    EXPECT_EQ(view->lastRenderedSize(), (CGSize{120, 40}));
}

TEST_F(WaveformImageViewTest, AViewWithoutSizeShowsNothingAndAnalysesNothing) {
    auto empty = std::make_shared<WaveformImageView>();
    empty->setWaveformAudioURL(first);
    RunLoop::main().runPending();
    EXPECT_FALSE(empty->image);
    EXPECT_EQ(empty->lastRenderedSize(), (CGSize{0, 0}));
    // A zero-size view never reaches the drawer, so nothing is logged.
    EXPECT_TRUE(console.lines().empty()); // no analysis was tried
}

TEST_F(WaveformImageViewTest, AFileThatCannotBeOpenedLeavesNoImage) {
    show(first);
    EXPECT_FALSE(view->image);
    EXPECT_TRUE(console.contains("ERROR loading asset / audio track"));
}

TEST_F(WaveformImageViewTest, ResetForgetsEverythingAndANewUrlRendersAtOnce) {
    show(first);
    view->reset();
    EXPECT_FALSE(view->waveformAudioURL());
    EXPECT_FALSE(view->image);
    // Reset also forgets the last URL, which is why setting the same URL again renders.
    EXPECT_EQ(view->lastRenderedSize(), (CGSize{0, 0}));
    EXPECT_TRUE(rendersOn([&] { view->setWaveformAudioURL(first); }));
}

TEST_F(WaveformImageViewTest, AFileIsDrawnAtTheViewsSizeAndAgainWhenItChanges) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("tone.wav"), squareWave(0.5), 1.0);
    view->setWaveformAudioURL(URL::fileURLWithPath(folder.file("tone.wav")));
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return view->image != nullptr; }, 20));
    EXPECT_EQ(view->image->size(), (CGSize{100, 40}));
    // The image takes the view's size in points and the configuration's scale.
    EXPECT_EQ(view->image->scale(), view->configuration().scale());
    view->setFrame(CGRectMake(0, 0, 150, 40));
    view->layoutIfNeeded();
    ASSERT_TRUE(
        RunLoop::main().runUntil([&] { return view->image && view->image->size().width == 150; }, 20));
}

// Requests of one view are not cancelled: during a resize several finish at once on analysis threads and
// draw with the view's one drawer. Their images arrive in no set order.
TEST(WaveformImageViewConcurrencyTest, OverlappingRequestsShareTheDrawerSafely) {
    TemporaryFolder folder;
    makeAudioFile(folder.file("tone.wav"), squareWave(0.5), 0.5);
    auto view = std::make_shared<WaveformImageView>(CGRectMake(0, 0, 50, 20));
    view->setConfiguration(view->configuration().with(
        {.dampening = Dampening(0.25f, Dampening::Sides::both, [](float x) { return x; })}));
    view->setWaveformAudioURL(URL::fileURLWithPath(folder.file("tone.wav")));
    for (int width = 51; width <= 58; ++width) {
        view->setFrame(CGRectMake(0, 0, width, 20));
        view->layoutIfNeeded();
    }
    // Every request in flight holds the drawer; when none does, all have ended.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return view->waveformImageDrawer.use_count() == 1; }, 30));
    // One more turn delivers any image still queued on the main queue.
    RunLoop::main().runPending();
    EXPECT_TRUE(view->image);
}

} // namespace
