/*
 * Tests WaveformLiveView's ring buffer of values, which holds one value per pixel column (width ×
 * scale). It also covers the throttling of redraw requests, pausing, reset, configuration and
 * silence-padding changes, the copy its layer makes for presentation, and the default
 * configuration. ManualTime lets the tests set the time between additions exactly. settle runs the
 * main queue so that requested displays actually happen and can be counted.
 */
#include "waveform/WaveformLiveView.h"

#include "platform/foundation/RunLoop.h"
#include "support/ManualTime.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

using namespace Waveform;

// A live view 100 points wide at scale 2 (200 columns), on the manual clock, with its first drawing done.
class WaveformLiveViewTest : public testing::Test {
  protected:
    void SetUp() override {
        view =
            std::make_shared<WaveformLiveView>(WaveformLiveView::defaultConfiguration().with({.scale = 2}));
        view->setFrame(CGRectMake(0, 0, 100, 40));
        settle();
    }
    void settle() { RunLoop::main().runPending(); }
    int displays() { return view->liveLayer().displayCount(); }
    // Consecutive values from first make it visible which buffer slot each one landed in.
    static std::vector<float> counting(int count, float first = 0) {
        std::vector<float> values(static_cast<std::size_t>(count));
        std::iota(values.begin(), values.end(), first);
        return values;
    }

    ManualTime time;
    std::shared_ptr<WaveformLiveView> view;
};

TEST_F(WaveformLiveViewTest, AnEmptyBatchChangesNothing) {
    view->add(std::vector<float>{0.5f});
    settle();
    time.advance(1);
    const int before = displays();
    view->add(std::vector<float>{});
    // The count from the previous one-value batch stays, and no redraw is requested.
    EXPECT_EQ(view->liveLayer().lastNewSampleCount, 1);
    EXPECT_FALSE(view->liveLayer().needsDisplay());
    settle();
    EXPECT_EQ(displays(), before);
}

TEST_F(WaveformLiveViewTest, AFullBufferOverwritesTheOldestValue) {
    view->add(counting(200));
    EXPECT_EQ(view->samples().size(), 200u);
    view->add(200.0f);
    ASSERT_EQ(view->samples().size(), 200u);
    // The 201st value goes to slot 0, replacing the oldest one, and the rest stay in place.
    EXPECT_EQ(view->samples()[0], 200.0f);
    EXPECT_EQ(view->samples()[1], 1.0f);
    EXPECT_EQ(view->liveLayer().writeIndex, 1u);
}

TEST_F(WaveformLiveViewTest, RedrawsAreRequestedAtMostOnceEvery50Milliseconds) {
    time.advance(1);
    const int before = displays();
    view->add(0.1f);
    EXPECT_TRUE(view->liveLayer().needsDisplay());
    settle();
    time.advance(0.01);
    view->add(0.2f);
    // Only 10 ms have passed since the last request, so none is made; at 40 ms there is still
    // none.
    EXPECT_FALSE(view->liveLayer().needsDisplay());
    time.advance(0.03);
    view->add(0.3f);
    EXPECT_FALSE(view->liveLayer().needsDisplay());
    time.advance(0.02);
    view->add(0.4f);
    // Now 60 ms have passed since the last request, past the 50 ms limit.
    EXPECT_TRUE(view->liveLayer().needsDisplay());
    settle();
    EXPECT_EQ(displays(), before + 2);
    // A hundred values 9 ms apart: one request per 50 ms.
    const int beforeBurst = displays();
    for (int i = 0; i < 100; ++i) {
        time.advance(0.009);
        view->add(0.5f);
    }
    // 100 × 9 ms is 0.9 s, which allows about 0.9 / 0.05 = 18 requests, within ±2.
    EXPECT_NEAR(displays() - beforeBurst, 100 * 0.009 / 0.05, 2);
}

TEST_F(WaveformLiveViewTest, PausedViewsDropValuesUntilResumed) {
    view->pauseRecording();
    view->add(0.5f);
    // Single values and batches are both dropped while paused.
    view->add(counting(3));
    EXPECT_TRUE(view->samples().empty());
    view->resumeRecording();
    view->add(0.5f);
    EXPECT_EQ(view->samples().size(), 1u);
}

TEST_F(WaveformLiveViewTest, ResetEmptiesWithoutRedrawingAndKeepsTheWritePosition) {
    view->add(counting(205));
    settle();
    time.advance(1);
    view->reset();
    EXPECT_TRUE(view->samples().empty());
    EXPECT_EQ(view->liveLayer().lastNewSampleCount, 0);
    EXPECT_FALSE(view->liveLayer().needsDisplay());
    // 205 values in a 200-slot buffer left the write position at 205 − 200 = 5.
    EXPECT_EQ(view->liveLayer().writeIndex, 5u);
    view->add(counting(201, 1000));
    // Writing from slot 5, 1000 through 1194 fill slots 5 to 199 and 1195 through 1199 fill slots
    // 0 to 4. The 201st value, 1200, then overwrites slot 5.
    EXPECT_EQ(view->samples()[5], 1200.0f); // overwriting resumes at the old position
}

TEST_F(WaveformLiveViewTest, PaddingRedrawsAtOnceAndAConfigurationWaitsForTheNextRedraw) {
    view->setConfiguration(view->configuration().with({.scale = 1}));
    // A new configuration requests no display, but the layer's scale follows at once.
    EXPECT_FALSE(view->liveLayer().needsDisplay());
    EXPECT_EQ(view->liveLayer().contentsScale, 1);
    view->setShouldDrawSilencePadding(true);
    // Turning padding on requests a redraw right away and also passes the setting to the layer's
    // drawer.
    EXPECT_TRUE(view->liveLayer().needsDisplay());
    EXPECT_TRUE(view->liveLayer().waveformDrawer->shouldDrawSilencePadding());
    settle();
    // Silence padding: 100 ticks over the whole width at scale 1.
    const auto& contents = view->liveLayer().contents();
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->width(), 100);
    int drawnColumns = 0;
    for (int x = 0; x < contents->width(); ++x)
        drawnColumns += contents->pixel(x, 20).alpha > 0;
    EXPECT_EQ(drawnColumns, 100);
}

TEST_F(WaveformLiveViewTest, WritesStayInsideTheBufferWhateverTheWidth) {
    view->setFrame(CGRectMake(0, 0, 0, 40));
    view->add(counting(10));
    // A zero width gives a zero-size buffer, so every value is dropped.
    EXPECT_TRUE(view->samples().empty());
    view->setFrame(CGRectMake(0, 0, 100, 40));
    view->add(counting(350));
    // 350 values in 200 slots wrap once: 350 − 200 = 150.
    EXPECT_EQ(view->liveLayer().writeIndex, 150u);
    view->reset();
    view->setFrame(CGRectMake(0, 0, 50, 40)); // 100 columns, write position 150
    view->add(counting(101, 500));
    ASSERT_EQ(view->samples().size(), 100u);
    // The kept write position 150 is past the new 100 columns. The 101st value, 600, lands in slot
    // 50, which is 150 mod 100, and the position moves on to 51.
    EXPECT_EQ(view->samples()[50], 600.0f);
    EXPECT_EQ(view->liveLayer().writeIndex, 51u);
    view->setFrame(CGRectMake(0, 0, 25, 40)); // narrower: overwrites within the larger buffer
    view->add(counting(60, 900));
    EXPECT_EQ(view->samples().size(), 100u);
    // The buffer keeps its 100 slots, but the write position is held within the new 50 columns.
    EXPECT_LT(view->liveLayer().writeIndex, 50u);
}

TEST_F(WaveformLiveViewTest, APresentationCopyTakesTheValuesButNotTheWritePosition) {
    view->add(counting(230));
    view->setShouldDrawSilencePadding(true);
    WaveformLiveLayer copy(static_cast<const CALayer&>(view->liveLayer()));
    EXPECT_EQ(copy.samples, view->samples());
    // The count is the full batch of 230, even though the buffer only holds 200.
    EXPECT_EQ(copy.lastNewSampleCount, 230);
    EXPECT_EQ(copy.configuration, view->configuration());
    EXPECT_TRUE(copy.shouldDrawSilencePadding);
    // The copy starts writing at 0 and draws with a drawer of its own.
    EXPECT_EQ(copy.writeIndex, 0u);
    EXPECT_NE(copy.waveformDrawer, view->liveLayer().waveformDrawer);
    EXPECT_TRUE(copy.drawsAsynchronously);
}

TEST(WaveformLiveViewDefaultsTest, TheDefaultConfigurationFadesBothSidesOfAGradient) {
    const Configuration& defaults = WaveformLiveView::defaultConfiguration();
    EXPECT_EQ(defaults.style(), Style::gradient({UIColor::blackColor(), UIColor::grayColor()}));
    ASSERT_TRUE(defaults.dampening());
    EXPECT_EQ(defaults.dampening()->percentage(), 0.125f);
    EXPECT_EQ(defaults.dampening()->sides(), Dampening::Sides::both);
    // The default easing squares its input, so 0.5 maps to 0.25.
    EXPECT_EQ(defaults.dampening()->easing()(0.5f), 0.25f);
    EXPECT_EQ(defaults.position(), Position::middle());
    EXPECT_EQ(defaults.verticalScalingFactor(), 0.95);
    EXPECT_FALSE(defaults.shouldAntialias());
    // The default size is zero; the view supplies the real size.
    EXPECT_EQ(defaults.size(), (CGSize{0, 0}));
}

} // namespace
