/*
 * Checks how TimeRulerView draws its ruler. Each rendering with renderTicksIfNeeded adds one tick
 * shape layer and one label text layer for every whole second up to the ceiling of duration, and
 * lastRenderedSecond records how far it has drawn. Ticks and labels are placed at pixelsPerSecond
 * points a second. A continued recording fixes its label start at its first rendering. Inside a
 * scroll view, only the seconds near the visible area keep their layers, indexed from
 * firstKeptSecond.
 */
#include "recording/TimeRulerView.h"

#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Collects each label layer's text in the order the ruler keeps them, so index 0 is the first kept
// second.
std::vector<std::string> labels(const TimeRulerView& ruler) {
    std::vector<std::string> texts;
    for (const auto& label : ruler.labelLayers)
        texts.push_back(label->string);
    return texts;
}

// Length of every line of a second's shape layer, in drawing order.
std::vector<CGFloat> tickLengths(const CAShapeLayer& ticks) {
    std::vector<CGFloat> lengths;
    for (const auto& line : ticks.path.subpaths())
        lengths.push_back(line.points.back().y - line.points.front().y);
    return lengths;
}

// A new ruler defaults to 10 s at 100 points a second and draws nothing until renderTicksIfNeeded;
// -1 means no second is drawn yet.
TEST(TimeRulerViewTest, NothingIsDrawnBeforeTheFirstRendering) {
    TimeRulerView ruler;
    EXPECT_EQ(ruler.duration, 10);
    EXPECT_EQ(ruler.pixelsPerSecond, 100);
    EXPECT_TRUE(ruler.layer().sublayers().empty());
    EXPECT_EQ(ruler.lastRenderedSecond, -1);
}

TEST(TimeRulerViewTest, EachSecondIsDrawnOnceUpToTheCeilingOfTheDuration) {
    TimeRulerView ruler;
    struct Step {
        double duration;
        int lastRendered;
    };
    // Rendering only grows: 5.1 rounds up to second 6, drawing seconds 0 to 6. A shorter 3, an
    // equal 6.0, NaN and infinity leave it there, while 6.01 adds second 7.
    for (const auto& step :
         {Step{5.1, 6}, Step{3, 6}, Step{6.0, 6}, Step{6.01, 7}, Step{NAN, 7}, Step{INFINITY, 7}}) {
        ruler.duration = step.duration;
        ruler.renderTicksIfNeeded();
        EXPECT_EQ(ruler.lastRenderedSecond, step.lastRendered) << step.duration;
        EXPECT_EQ(ruler.tickLayers.size(), static_cast<std::size_t>(step.lastRendered + 1)) << step.duration;
        EXPECT_EQ(ruler.labelLayers.size(), ruler.tickLayers.size());
        // Each second adds one tick layer and one label layer to the view's own layer.
        EXPECT_EQ(ruler.layer().sublayers().size(), 2 * ruler.tickLayers.size());
    }
}

TEST(TimeRulerViewTest, ASecondHasAMajorTickAndNineteenMinorTicksOfTheirLengths) {
    TimeRulerView ruler;
    ruler.pixelsPerSecond = 100;
    ruler.duration = 1;
    ruler.renderTicksIfNeeded();
    const auto& second = *ruler.tickLayers[1];
    // Ticks are 5 points apart: the whole second's tick is 8 long, the half second's 6, the other
    // tenths 4 and the twentieths 2.
    EXPECT_EQ(tickLengths(second),
              (std::vector<CGFloat>{8, 2, 4, 2, 4, 2, 4, 2, 4, 2, 6, 2, 4, 2, 4, 2, 4, 2, 4, 2}));
    const auto& lines = second.path.subpaths();
    // Second 1 starts at 1 × 100 points; its half-second tick is at 150 and its last tick at 195,
    // short of second 2.
    EXPECT_EQ(lines[0].points.front().x, 100);
    EXPECT_NEAR(lines[10].points.front().x, 150, 1e-9);
    EXPECT_NEAR(lines[19].points.front().x, 195, 1e-9);
    EXPECT_EQ(second.lineWidth, 1);
    EXPECT_FALSE(second.fillColor);
    EXPECT_EQ(second.strokeColor, ruler.lineColor);
}

TEST(TimeRulerViewTest, LabelsReadMinutesAndSecondsCentredUnderTheirTick) {
    TimeRulerView ruler;
    ruler.duration = 3600;
    ruler.renderTicksIfNeeded();
    EXPECT_EQ(ruler.labelLayers[0]->string, "00:00");
    EXPECT_EQ(ruler.labelLayers[65]->string, "01:05");
    // Minutes do not roll over into hours, so an hour reads 60:00.
    EXPECT_EQ(ruler.labelLayers[3600]->string, "60:00");
    const auto& label = *ruler.labelLayers[65];
    // The label's centre sits at second 65 × 100 points.
    EXPECT_NEAR(label.frame.origin.x + label.frame.width() / 2, 6500, 1e-9);
    EXPECT_EQ(label.frame.origin.y, 10);
    EXPECT_EQ(label.fontSize, 10);
    EXPECT_EQ(label.foregroundColor, ruler.textColor);
}

TEST(TimeRulerViewTest, AContinuedRecordingsLabelsCountOnFromItsLengthForGood) {
    TimeRulerView ruler;
    ruler.isContRecord = true;
    ruler.duration = 65.3;
    ruler.renderTicksIfNeeded();
    // The first rendering at 65.3 s starts the count at 66, the next whole second, and index 0
    // reads that.
    EXPECT_EQ(labels(ruler)[0], "01:06");
    EXPECT_EQ(labels(ruler)[1], "01:07");
    ruler.duration = 70.5;
    ruler.renderTicksIfNeeded();
    // The start stays at 66 after the duration changes: index 71 reads 66 + 71 = 137 s, which is
    // 02:17.
    EXPECT_EQ(labels(ruler)[71], "02:17");
}

TEST(TimeRulerViewTest, AContinuedRecordingOfUnknownLengthCountsFromZero) {
    TimeRulerView ruler;
    ruler.isContRecord = true;
    ruler.duration = NAN;
    ruler.renderTicksIfNeeded();
    // An unknown length draws nothing, so no start is taken from it and the next rendering counts
    // from zero.
    EXPECT_TRUE(ruler.labelLayers.empty());
    ruler.duration = 5.1;
    ruler.renderTicksIfNeeded();
    EXPECT_EQ(labels(ruler)[0], "00:00");
}

TEST(TimeRulerViewTest, InAScrollViewOnlyTheSecondsOnShowAreKeptHoweverLongTheRuler) {
    // A ten-hour recording continued, recorded on for an hour as the screen scrolls its ruler.
    auto scrollView = std::make_shared<UIScrollView>(CGRectMake(0, 0, 390, 30));
    auto ruler = std::make_shared<TimeRulerView>(CGRectMake(0, 0, 5000, 30));
    scrollView->addSubview(ruler);
    ruler->isContRecord = true;
    ruler->duration = 36000;
    ruler->renderTicksIfNeeded();
    // A 36000 s recording continued labels its first kept second 600:00.
    EXPECT_EQ(labels(*ruler).front(), "600:00");
    std::size_t mostLayers = 0;
    for (int recorded = 0; recorded <= 3600; ++recorded) {
        // The offset keeps the recorded second 195 points from the left. For example, recorded 10
        // gives offset 805, so seconds 9 to 11 are on show.
        const double offset = std::max(0.0, recorded * 100.0 - 195);
        scrollView->setContentOffset(CGPoint{offset, 0});
        ruler->duration = recorded + 5;
        ruler->renderTicksIfNeeded();
        mostLayers = std::max(mostLayers, ruler->layer().sublayers().size());
        // Every second whose tick is on show is drawn, with its own label.
        const int firstShown = static_cast<int>(std::ceil(offset / 100));
        // The last second shown is the last whose tick fits within the 390-point width, but never
        // beyond the duration.
        const int lastShown = std::min(recorded + 5, static_cast<int>((offset + 390) / 100));
        ASSERT_LE(ruler->firstKeptSecond(), firstShown) << recorded;
        ASSERT_GE(ruler->lastRenderedSecond, lastShown) << recorded;
        // Layers are indexed from the first kept second, not from zero.
        const auto index = static_cast<std::size_t>(lastShown - ruler->firstKeptSecond());
        ASSERT_EQ(ruler->labelLayers.size(), ruler->tickLayers.size());
        char expected[32];
        std::snprintf(expected, sizeof expected, "%02d:%02d", (36000 + lastShown) / 60,
                      (36000 + lastShown) % 60);
        ASSERT_EQ(ruler->labelLayers[index]->string, expected) << recorded;
        // A tick sits at its absolute second × 100, even after earlier seconds were dropped.
        ASSERT_EQ(ruler->tickLayers[index]->path.subpaths().front().points.front().x, 100.0 * lastShown);
    }
    EXPECT_LE(mostLayers, 2u * 20) << "two layers a second, for the seconds on show and a few beside them";
}

TEST(TimeRulerViewTest, ATabletRulerRunsAt150PointsASecond) {
    // The rate is taken from the device idiom when the ruler is built. The idiom is set back to
    // phone right after, so later tests see a phone.
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::pad);
    TimeRulerView ruler;
    UIDevice::currentDevice().setUserInterfaceIdiom(UIUserInterfaceIdiom::phone);
    EXPECT_EQ(ruler.pixelsPerSecond, 150);
}

} // namespace
