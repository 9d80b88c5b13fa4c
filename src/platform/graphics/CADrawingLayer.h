#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/CALayer.h"

#include <memory>

// A layer that draws its own contents. setNeedsDisplay() marks it and schedules one display on the main
// run loop; display() renders drawInContext() into a new raster of the bounds' size at the contents
// scale and keeps it as the contents. Marks made before the scheduled display runs are served by it.
//
// Protocol: main thread only. A layer that is destroyed before its scheduled display never draws.
class CADrawingLayer : public CALayer {
  public:
    CADrawingLayer();
    ~CADrawingLayer() override = default;
    CADrawingLayer(const CADrawingLayer&) = delete;
    CADrawingLayer& operator=(const CADrawingLayer&) = delete;

    double contentsScale = 1;
    // Recorded only: who draws, and when, stays the same.
    bool drawsAsynchronously = false;

    CGRect bounds() const { return CGRect{{0, 0}, frame.size}; }

    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // Draws now when marked.
    void displayIfNeeded();
    // Draws now.
    void display();
    virtual void drawInContext(CGContext& context);

    const std::shared_ptr<CGImage>& contents() const { return contents_; }
    // How many times display() has drawn.
    int displayCount() const { return displayCount_; }

  private:
    std::shared_ptr<CGImage> contents_;
    bool needsDisplay_ = false;
    int displayCount_ = 0;
    std::shared_ptr<bool> alive_;
};
