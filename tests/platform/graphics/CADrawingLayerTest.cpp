#include "platform/graphics/CADrawingLayer.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

namespace {

class CountingLayer : public CADrawingLayer {
  public:
    void drawInContext(CGContext& context) override {
        context.setFillColor(UIColor::blackColor());
        context.fill(CGRectMake(0, 0, 1, 1));
    }
};

TEST(CADrawingLayerTest, MarksServedByOneDisplayOnTheMainRunLoopAtTheContentsScale) {
    CountingLayer layer;
    layer.frame = CGRectMake(0, 0, 30, 10);
    layer.contentsScale = 3;
    layer.setNeedsDisplay();
    layer.setNeedsDisplay();
    EXPECT_TRUE(layer.needsDisplay());
    EXPECT_EQ(layer.displayCount(), 0);
    RunLoop::main().runPending();
    EXPECT_EQ(layer.displayCount(), 1);
    EXPECT_FALSE(layer.needsDisplay());
    ASSERT_TRUE(layer.contents());
    EXPECT_EQ(layer.contents()->width(), 90);
    EXPECT_EQ(layer.contents()->height(), 30);
    EXPECT_EQ(layer.contents()->pixel(2, 2).alpha, 255);
    EXPECT_EQ(layer.contents()->pixel(3, 3).alpha, 0);
}

// Counts its drawings in a counter that outlives it.
class ReportingLayer : public CADrawingLayer {
  public:
    explicit ReportingLayer(std::shared_ptr<int> drawings) : drawings_(std::move(drawings)) {}
    void drawInContext(CGContext&) override { ++*drawings_; }

  private:
    std::shared_ptr<int> drawings_;
};

TEST(CADrawingLayerTest, ALayerGoneBeforeItsDisplayNeverDraws) {
    auto drawings = std::make_shared<int>(0);
    auto layer = std::make_unique<ReportingLayer>(drawings);
    layer->setNeedsDisplay();
    layer.reset();
    RunLoop::main().runPending(); // must not touch the destroyed layer
    EXPECT_EQ(*drawings, 0);
}

} // namespace
