#include "platform/graphics/PNGRepresentation.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/UIImageConversion.h"
#include "support/AudioFixtures.h"
#include "support/TemporaryFolder.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(PNGRepresentationTest, AnIndependentDecoderReadsBackEveryPixel) {
    CGContext context({7, 5}, 1);
    context.setFillColor(UIColor::colorWithRed(0.2, 0.4, 0.6, 1));
    context.fill(CGRectMake(0, 0, 7, 5));
    context.setFillColor(UIColor::colorWithRed(1, 0, 0, 0.5));
    context.fill(CGRectMake(0, 0, 3.5, 2));
    auto png = PNGRepresentation(context.image());
    ASSERT_TRUE(png) << png.error().localizedDescription;

    TemporaryFolder folder;
    std::ofstream(folder.file("image.png"), std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    const std::string decoded = commandOutput("ffmpeg -nostdin -loglevel error -i \"" +
                                              folder.file("image.png") + "\" -f rawvideo -pix_fmt rgba -");
    ASSERT_EQ(decoded.size(), context.image().pixels().size() * 4);
    EXPECT_EQ(std::memcmp(decoded.data(), context.image().pixels().data(), decoded.size()), 0);
}

TEST(PNGRepresentationTest, ADrawnInterfaceImageKeepsItsPixelsAndANamedOneHasNone) {
    CGContext context({3, 2}, 2);
    context.setFillColor(UIColor::colorWithRed(0, 1, 0, 1));
    context.fill(CGRectMake(0, 0, 1, 1));
    auto drawn = PNGRepresentation(context.image());
    auto throughInterface = UIImagePNGRepresentation(*UIImageFromCGImage(context.image()));
    ASSERT_TRUE(drawn && throughInterface);
    EXPECT_EQ(*drawn, *throughInterface);
    EXPECT_FALSE(UIImagePNGRepresentation(UIImage("named", CGSize{3, 2})));
    EXPECT_FALSE(PNGRepresentation(CGImage(0, 3)));
}

} // namespace
