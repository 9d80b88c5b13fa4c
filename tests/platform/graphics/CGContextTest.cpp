#include "platform/graphics/CGContext.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

const UIColor red = UIColor::colorWithRed(1, 0, 0);

// Pixels of a column (or row) whose alpha is above zero.
int coveredInColumn(const CGImage& image, int x) {
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        covered += image.pixel(x, y).alpha > 0;
    return covered;
}

void strokeLine(CGContext& context, CGPoint from, CGPoint to, double width, CGLineCap cap) {
    CGPath path;
    path.addLine(from, to);
    context.addPath(path);
    context.setLineWidth(width);
    context.setLineCap(cap);
    context.setStrokeColor(red);
    context.strokePath();
}

TEST(CGContextTest, FillsRectanglesInPixelsOfTheScaleAndBlendsSourceOver) {
    CGContext context({10, 10}, 2);
    ASSERT_EQ(context.image().width(), 20);
    context.setShouldAntialias(false);
    context.setFillColor(UIColor::whiteColor());
    context.fill(CGRectMake(0, 0, 10, 10));
    context.setFillColor(UIColor::colorWithRed(0, 0, 0, 0.5));
    context.fill(CGRectMake(2, 2, 3, 3)); // pixels 4...9
    EXPECT_EQ(context.image().pixel(3, 3), (RGBAPixel{255, 255, 255, 255}));
    EXPECT_EQ(context.image().pixel(4, 4), (RGBAPixel{128, 128, 128, 255}));
    EXPECT_EQ(context.image().pixel(9, 9), (RGBAPixel{128, 128, 128, 255}));
    EXPECT_EQ(context.image().pixel(10, 10), (RGBAPixel{255, 255, 255, 255}));
}

TEST(CGContextTest, AOnePixelLineFillsItsColumnWithoutAntialiasingAndSharesTheEdgeWithIt) {
    CGContext sharp({10, 10}, 1);
    sharp.setShouldAntialias(false);
    strokeLine(sharp, {4, 2}, {4, 8}, 1, CGLineCap::butt);
    EXPECT_EQ(coveredInColumn(sharp.image(), 3), 0);
    EXPECT_EQ(coveredInColumn(sharp.image(), 4), 6);
    EXPECT_EQ(sharp.image().pixel(4, 2).alpha, 255);
    EXPECT_EQ(sharp.image().pixel(4, 1).alpha, 0);

    CGContext smooth({10, 10}, 1);
    strokeLine(smooth, {4, 2}, {4, 8}, 1, CGLineCap::butt);
    EXPECT_EQ(smooth.image().pixel(3, 5).alpha, 128);
    EXPECT_EQ(smooth.image().pixel(4, 5).alpha, 128);
    EXPECT_EQ(smooth.image().pixel(5, 5).alpha, 0);
}

TEST(CGContextTest, LineCapsEndTheLineWhereTheyShould) {
    struct Case {
        CGLineCap cap;
        int firstColumn; // covered at the line's middle row
        int lastColumn;
        bool cornerCovered; // pixel just outside the end, at the line's edge
    };
    for (const Case& test : {Case{CGLineCap::butt, 10, 19, false}, Case{CGLineCap::square, 8, 21, true},
                             Case{CGLineCap::round, 8, 21, false}}) {
        CGContext context({30, 20}, 1);
        context.setShouldAntialias(false);
        strokeLine(context, {10, 10}, {20, 10}, 4, test.cap);
        const CGImage& image = context.image();
        EXPECT_EQ(image.pixel(test.firstColumn - 1, 10).alpha, 0) << static_cast<int>(test.cap);
        EXPECT_EQ(image.pixel(test.firstColumn, 10).alpha, 255) << static_cast<int>(test.cap);
        EXPECT_EQ(image.pixel(test.lastColumn, 10).alpha, 255) << static_cast<int>(test.cap);
        EXPECT_EQ(image.pixel(test.lastColumn + 1, 10).alpha, 0) << static_cast<int>(test.cap);
        EXPECT_EQ(image.pixel(21, 8).alpha > 0, test.cornerCovered) << static_cast<int>(test.cap);
        EXPECT_EQ(coveredInColumn(image, 15), 4);
    }
}

TEST(CGContextTest, AGradientClippedToStrokedLinesPaintsOnlyTheLinesAndContinuesPastItsEnd) {
    CGContext context({20, 20}, 1);
    context.setShouldAntialias(false);
    CGPath path;
    path.addLine({5, 2}, {5, 18});
    path.addLine({12, 2}, {12, 18});
    context.addPath(path);
    context.setLineWidth(1);
    context.replacePathWithStrokedPath();
    context.clip();
    context.drawLinearGradient(CGGradient({UIColor::blackColor(), UIColor::whiteColor()}), {0, 4}, {0, 10},
                               CGGradientDrawingOptions::drawsAfterEndLocation);
    const CGImage& image = context.image();
    EXPECT_EQ(coveredInColumn(image, 4), 0);
    EXPECT_EQ(coveredInColumn(image, 8), 0);
    EXPECT_EQ(image.pixel(5, 3).alpha, 0);                           // before the start: not painted
    EXPECT_EQ(image.pixel(5, 4), (RGBAPixel{21, 21, 21, 255}));      // a twelfth of the way
    EXPECT_LT(image.pixel(12, 6).red, image.pixel(12, 9).red);       // darker above
    EXPECT_EQ(image.pixel(12, 15), (RGBAPixel{255, 255, 255, 255})); // past the end: white
    EXPECT_EQ(image.pixel(12, 18).alpha, 0);                         // below the lines: clipped
}

TEST(CGContextTest, ClipsNestAndRestoreWithTheState) {
    CGContext context({10, 10}, 1);
    context.setShouldAntialias(false);
    context.saveGState();
    context.addRect(CGRectMake(0, 0, 5, 10));
    context.clip();
    context.setFillColor(red);
    context.fill(CGRectMake(0, 0, 10, 10));
    context.restoreGState();
    EXPECT_EQ(context.image().pixel(4, 0).alpha, 255);
    EXPECT_EQ(context.image().pixel(5, 0).alpha, 0);
    context.fill(CGRectMake(0, 0, 10, 10));
    EXPECT_EQ(context.image().pixel(5, 0).alpha, 255);
}

TEST(CGContextTest, PathsOutsideTheRasterOrNotFiniteDrawNothingAndDoNotFail) {
    CGContext context({10, 10}, 3);
    strokeLine(context, {NAN, 0}, {5, 5}, 1, CGLineCap::round);
    strokeLine(context, {-1e12, -1e12}, {-1e12, 1e12}, 1, CGLineCap::square);
    strokeLine(context, {5, 5}, {5, 5}, INFINITY, CGLineCap::round);
    context.drawLinearGradient(CGGradient({red}), {0, 0}, {0, 0}, CGGradientDrawingOptions::drawsBothEnds);
    for (const RGBAPixel& pixel : context.image().pixels())
        EXPECT_EQ(pixel.alpha, 0);
    CGContext empty({0, 0}, 2);
    empty.fill(CGRectMake(0, 0, 5, 5));
    EXPECT_TRUE(empty.image().pixels().empty());
}

} // namespace
