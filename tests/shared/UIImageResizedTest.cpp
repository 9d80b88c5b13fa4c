#include "shared/UIImageResized.h"

#include "platform/graphics/UIGraphicsImageRenderer.h"
#include "platform/graphics/UIImageConversion.h"

#include <gtest/gtest.h>

namespace {

TEST(UIImageResizedTest, StretchesTheImageOverTheTargetSize) {
    // Left half red, right half blue, 2 × 1 points at scale 1.
    const auto original = UIGraphicsImageRenderer({2, 1}, {1}).image([](CGContext& context) {
        context.setFillColor(UIColor::redColor());
        context.fill(CGRectMake(0, 0, 1, 1));
        context.setFillColor(UIColor::blueColor());
        context.fill(CGRectMake(1, 0, 1, 1));
    });
    const auto wide = resized(*original, {10, 4});
    EXPECT_EQ(wide->size(), (CGSize{10, 4}));
    const CGImage pixels = CGImageFromUIImage(*wide);
    ASSERT_EQ(pixels.width(), static_cast<int>(10 * wide->scale()));
    ASSERT_EQ(pixels.height(), static_cast<int>(4 * wide->scale()));
    const RGBAPixel red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    for (int y = 0; y < pixels.height(); ++y) {
        EXPECT_EQ(pixels.pixel(0, y), red);
        EXPECT_EQ(pixels.pixel(pixels.width() / 2 - 1, y), red);
        EXPECT_EQ(pixels.pixel(pixels.width() / 2, y), blue);
        EXPECT_EQ(pixels.pixel(pixels.width() - 1, y), blue);
    }
}

} // namespace
