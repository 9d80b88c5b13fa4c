#include "platform/graphics/CADrawingLayer.h"

#include "platform/foundation/RunLoop.h"

CADrawingLayer::CADrawingLayer() : alive_(std::make_shared<bool>(true)) {}

void CADrawingLayer::setNeedsDisplay() {
    ASSERT_MAIN_THREAD();
    if (needsDisplay_) return;
    needsDisplay_ = true;
    // The task holds only a weak token, so it does nothing once the layer is gone.
    std::weak_ptr<bool> alive = alive_;
    RunLoop::main().post([this, alive] {
        if (alive.lock()) displayIfNeeded();
    });
}

void CADrawingLayer::displayIfNeeded() {
    if (needsDisplay_) display();
}

void CADrawingLayer::display() {
    ASSERT_MAIN_THREAD();
    needsDisplay_ = false;
    CGContext context(bounds().size, contentsScale);
    drawInContext(context);
    contents_ = context.makeImage();
    ++displayCount_;
}

void CADrawingLayer::drawInContext(CGContext&) {}
