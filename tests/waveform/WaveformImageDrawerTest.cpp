/*
 * Tests the waveform drawer's three entry points: turning a vector of values into an image,
 * drawing a live batch into a given context, and loading a file URL and answering through a
 * callback. The helpers build configurations with a clear background, a middle position and a
 * vertical scaling of 0.95. Results are measured by scanning pixel columns for non-transparent
 * pixels. Across the expectations a value of 0 draws the tallest column and a value of 1 draws
 * only a silence tick.
 */
#include "waveform/WaveformImageDrawer.h"

#include "platform/foundation/RunLoop.h"
#include "platform/graphics/UIImageConversion.h"
#include "support/AudioFixtures.h"
#include "support/ConsoleCapture.h"
#include "support/TemporaryFolder.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

using namespace Waveform;

const UIColor red = UIColor::colorWithRed(1, 0, 0);

Configuration configuration(CGSize size, CGFloat scale, Style style,
                            std::optional<Dampening> dampening = std::nullopt) {
    return Configuration(size, UIColor::clearColor(), std::move(style), std::move(dampening),
                         Position::middle(), scale, 0.95, false);
}

Style stripes(CGFloat width, CGFloat spacing) {
    return Style::striped(Style::StripeConfig(red, width, spacing, CGLineCap::butt));
}

// Drawn pixels of a column, and the first of them.
struct Column {
    int height = 0;
    int top = -1;
};

// Counts every pixel with non-zero alpha, so a gap inside a column still lowers its height; top
// stays -1 when the column is empty.
Column column(const CGImage& image, int x) {
    Column result;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(x, y).alpha == 0) continue;
        if (result.top < 0) result.top = y;
        ++result.height;
    }
    return result;
}

std::vector<int> drawnColumns(const CGImage& image) {
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (column(image, x).height > 0) columns.push_back(x);
    return columns;
}

// These overloads convert to a CGImage first, so x and the heights are in pixels: a 100-point
// image at scale 2 has 200-pixel columns.
Column column(const UIImage& image, int x) {
    return column(CGImageFromUIImage(image), x);
}
std::vector<int> drawnColumns(const UIImage& image) {
    return drawnColumns(CGImageFromUIImage(image));
}

// The value count must equal width × scale. With 375 × 2 = 750, both 0 and 751 values are refused,
// and each refusal logs exactly one line.
TEST(WaveformImageDrawerTest, AWrongValueCountGivesNoImageAndTheConsoleLine) {
    WaveformImageDrawer drawer;
    const Configuration config = configuration({375, 100}, 2, Style::filled(red));
    struct Case {
        std::size_t count;
        std::string line;
    };
    for (const Case& test :
         {Case{0, "ERROR: samples: 0 != 375.0 * 2.0"}, Case{751, "ERROR: samples: 751 != 375.0 * 2.0"}}) {
        ConsoleCapture console;
        EXPECT_FALSE(drawer.waveformImage(std::vector<float>(test.count, 0.5f), config));
        EXPECT_EQ(console.lines(), std::vector<std::string>{test.line});
    }
    ConsoleCapture console;
    // Only the log line matters here: 2.5 × 0.5 = 1.25 can't match 3 values, and the message
    // prints both factors with one decimal.
    drawer.waveformImage(std::vector<float>(3, 0.5f), configuration({2.5, 10}, 0.5, Style::filled(red)));
    EXPECT_EQ(console.lines(), std::vector<std::string>{"ERROR: samples: 3 != 2.5 * 0.5"});
}

// At 100 points high and scale 2, a value of 0 spans 0.95 × 100 = 95 points either side of the
// centre. A value of 1.0 leaves only a tick one point high, two pixels starting at row 99.
TEST(WaveformImageDrawerTest, FullScaleReachesPastTheEdgesAndSilenceIsATickAroundTheCentre) {
    WaveformImageDrawer drawer;
    std::vector<float> values(200, 1.0f);
    values[10] = 0;
    values[20] = 0.5f;
    auto image = drawer.waveformImage(values, configuration({100, 100}, 2, Style::filled(red)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    ASSERT_EQ(image->size(), (CGSize{100, 100}));
    EXPECT_EQ(column(*image, 10).height, 200); // -45...145 points, clipped to the image
    EXPECT_EQ(column(*image, 20).height, 190); // 0.5 × 0.95 × 100 = 47.5 points either side
    EXPECT_EQ(column(*image, 30).height, 2);   // 49.5...50.5 points
    EXPECT_EQ(column(*image, 30).top, 99);
    // The tick is painted fully opaque in the style's red, not faded.
    EXPECT_EQ(CGImageFromUIImage(*image).pixel(30, 99), (RGBAPixel{255, 0, 0, 255}));
}

TEST(WaveformImageDrawerTest, StripesDrawEveryBucketAndShiftWithLiveBatches) {
    WaveformImageDrawer drawer;
    // Stripe width 1 plus spacing 11 makes a 12-pixel bucket, so 300 pixels hold 25 stripes at 0,
    // 12, 24 and so on.
    const Configuration config = configuration({300, 20}, 1, stripes(1, 11)); // bucket 12, one-pixel stripes
    std::vector<float> values(300, 0.5f);
    auto image = drawer.waveformImage(values, config);
    ASSERT_TRUE(image);
    const auto columns = drawnColumns(*image);
    ASSERT_EQ(columns.size(), 25u);
    EXPECT_EQ(columns[0], 0);
    EXPECT_EQ(columns[1], 12);

    CGContext live({300, 20}, 1);
    // With one new value the stripe grid moves one column left, so the first stripe lands at 11
    // instead of 0.
    drawer.draw(values, 1, live, config);
    const auto shifted = drawnColumns(live.image());
    ASSERT_FALSE(shifted.empty());
    EXPECT_EQ(shifted[0], 11);
    EXPECT_EQ(shifted[1], 23);
}

TEST(WaveformImageDrawerTest, DampeningFadesTheOuterValues) {
    auto squared = [](float x) { return x * x; };
    WaveformImageDrawer drawer;
    // Both sides, 0.125 over 800 values: 0...99 and 701...799 fade, 0 becomes a tick.
    auto both = drawer.waveformImage(
        std::vector<float>(800, 0.0f),
        configuration({800, 100}, 1, Style::filled(red), Dampening(0.125f, Dampening::Sides::both, squared)));
    ASSERT_TRUE(both);
    EXPECT_EQ(column(*both, 0).height, 2);
    // Column 50 is halfway through the 100-value fade. The squared easing gives 0.5² = 0.25, and
    // 0.25 × 0.95 × 100 = 23.75 points either side, which rounds to 48 pixels.
    EXPECT_EQ(column(*both, 50).height, 48); // factor 0.25: 23.75 points either side
    EXPECT_EQ(column(*both, 100).height, 100);
    EXPECT_EQ(column(*both, 700).height, 100);
    EXPECT_LE(column(*both, 790).height, 4);

    // Right half, 0.5 over 400 values: 0...200 keep their amplitude, 201 on fade.
    WaveformImageDrawer other;
    // A separate drawer is used so no dampening cached from the first image can take part.
    auto right = other.waveformImage(
        std::vector<float>(400, 0.5f),
        configuration({400, 1000}, 1, Style::filled(red),
                      Dampening(0.5f, Dampening::Sides::right, [](float x) { return x; })));
    ASSERT_TRUE(right);
    // The values are 0.5 throughout, so an undamped column is 0.5 × 0.95 × 1000 = 475 points
    // either side, 950 in all.
    EXPECT_EQ(column(*right, 0).height, 950);
    EXPECT_EQ(column(*right, 200).height, 950);
    EXPECT_EQ(column(*right, 201).height, 946); // factor 0.995
    EXPECT_EQ(column(*right, 399).height, 4);   // factor 0.005
}

// Both images use 100 values. The second asks for right-side dampening but comes out left-faded
// like the first, because the drawer reuses what it computed for that value count.
TEST(WaveformImageDrawerTest, TheDampeningCacheFollowsOnlyTheValueCount) {
    WaveformImageDrawer drawer;
    auto identity = [](float x) { return x; };
    const std::vector<float> values(100, 0.0f);
    auto left =
        drawer.waveformImage(values, configuration({100, 100}, 1, Style::filled(red),
                                                   Dampening(0.5f, Dampening::Sides::left, identity)));
    auto stillLeft =
        drawer.waveformImage(values, configuration({100, 100}, 1, Style::filled(red),
                                                   Dampening(0.5f, Dampening::Sides::right, identity)));
    ASSERT_TRUE(left && stillLeft);
    EXPECT_EQ(column(*stillLeft, 0).height, 2);
    EXPECT_EQ(column(*stillLeft, 99).height, 100);
    EXPECT_EQ(left->pixels(), stillLeft->pixels());
}

TEST(WaveformImageDrawerTest, LiveDrawingPadsWithSilenceOnlyWhenAsked) {
    const Configuration config = configuration({300, 40}, 1, Style::filled(red));
    const std::vector<float> values(10, 0.0f);
    WaveformImageDrawer drawer;
    // With padding, the 290 columns after the 10 values get silence ticks, so all 300 columns are
    // drawn.
    drawer.setShouldDrawSilencePadding(true);
    CGContext padded({300, 40}, 1);
    drawer.draw(values, 10, padded, config);
    EXPECT_EQ(drawnColumns(padded.image()).size(), 300u);
    EXPECT_EQ(column(padded.image(), 9).height, 40);
    EXPECT_EQ(column(padded.image(), 10).height, 2);
    EXPECT_EQ(column(padded.image(), 299).height, 2);

    drawer.setShouldDrawSilencePadding(false);
    CGContext bare({300, 40}, 1);
    drawer.draw(values, 10, bare, config);
    EXPECT_EQ(drawnColumns(bare.image()).size(), 10u);

    CGContext untouched({300, 40}, 1);
    untouched.setFillColor(UIColor::whiteColor());
    untouched.fill(CGRectMake(0, 0, 300, 40));
    // With no values the call paints nothing, not even the red background from the configuration,
    // so the white fill survives.
    drawer.draw({}, 0, untouched,
                configuration({300, 40}, 1, Style::filled(red)).with({.backgroundColor = red}));
    EXPECT_EQ(untouched.image().pixel(150, 0), (RGBAPixel{255, 255, 255, 255}));
}

// A file loud in its second fifth only, drawn through the whole road in every style: the tallest column is
// in the loud part and every silent column is a tick.
TEST(WaveformImageDrawerTest, EveryStyleDrawsTheLoudPartTallestAndSilenceAsTicks) {
    TemporaryFolder folder;
    const std::string path = folder.file("burst.wav");
    // Five seconds of audio at 250 points and scale 2 give 500 pixels, so the loud second fifth
    // covers pixels 100 to 199.
    makeAudioFile(path, "if(between(t,1,2),0.5*sgn(sin(2*PI*200*t+0.1)),0)", 5.0);
    for (const Style& style :
         {Style::filled(red), Style::gradient({UIColor::blackColor(), UIColor::grayColor()}),
          stripes(1, 3)}) {
        auto drawer = std::make_shared<WaveformImageDrawer>();
        // The flag is atomic because the callback writes it and the run-loop predicate reads it,
        // whichever thread the callback runs on.
        std::atomic<bool> done{false};
        std::shared_ptr<UIImage> drawn;
        drawer->waveformImage(URL::fileURLWithPath(path), configuration({250, 60}, 2, style),
                              QualityOfService::userInitiated, [&](std::shared_ptr<UIImage> result) {
                                  drawn = std::move(result);
                                  done = true;
                              });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 20));
        ASSERT_TRUE(drawn);
        const CGImage image = CGImageFromUIImage(*drawn);
        ASSERT_EQ(image.width(), 500);
        int tallest = 0;
        for (int x = 0; x < image.width(); ++x)
            if (column(image, x).height > column(image, tallest).height) tallest = x;
        EXPECT_GE(tallest, 100);
        EXPECT_LT(tallest, 200);
        for (int x : drawnColumns(image)) {
            // Two pixels of slack on each side of the loud part allow for windows that straddle
            // its edges.
            if (x < 98 || x > 202) {
                EXPECT_LE(column(image, x).height, 2) << x;
            }
        }
    }
}

TEST(WaveformImageDrawerTest, AnUnreadableFileGivesNoImageAtOnce) {
    WaveformImageDrawer drawer;
    bool called = false;
    ConsoleCapture console;
    drawer.waveformImage(URL::fileURLWithPath("/nonexistent/file.mp3"),
                         configuration({10, 10}, 1, Style::filled(red)), QualityOfService::userInitiated,
                         [&](std::shared_ptr<UIImage> image) {
                             EXPECT_FALSE(image);
                             called = true;
                         });
    // The callback has already run before waveformImage returns, with no image and with the load
    // error logged.
    EXPECT_TRUE(called);
    EXPECT_TRUE(console.contains("ERROR loading asset / audio track"));
}

} // namespace
