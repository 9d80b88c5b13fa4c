#pragma once

#include "platform/graphics/CAShapeLayer.h"
#include "platform/uikit/CATextLayer.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <vector>

// The time scale under the live waveform: for every whole second a major tick (8 points) with an "mm:ss"
// label below it, and 19 minor ticks at 0.05 s steps between seconds (6 points at the half second, 4 at
// each tenth, 2 between). The screen sets duration as the recording grows and calls renderTicksIfNeeded,
// which draws each second not drawn yet, once, up to the ceiling of the duration; nothing is ever removed
// or redrawn. A continued recording's labels count on from its length in whole seconds (the ceiling of
// the duration set before the first rendering), for the life of the ruler.
//
// Protocol: main thread only; made with std::make_shared, like every view.
class TimeRulerView : public UIView {
  public:
    explicit TimeRulerView(CGRect frame = CGRectZero);

    // Seconds.
    double duration = 10;
    bool isContRecord = false;
    CGFloat pixelsPerSecond;
    UIColor lineColor = UIColor::labelColor();
    UIColor textColor = UIColor::darkGrayColor();
    const UIFont font = UIFont::monospacedDigitSystemFontOfSize(10, UIFontWeightRegular);
    std::vector<std::shared_ptr<CAShapeLayer>> tickLayers;
    std::vector<std::shared_ptr<CATextLayer>> labelLayers;
    int lastRenderedSecond = -1;

    virtual void renderTicksIfNeeded();
    // The 20 ticks of second s in one shape layer, and its label.
    virtual void drawSecond(int second);
    // The label of second s, centred on x, its top at y.
    virtual void drawLabel(int second, CGFloat x, CGFloat y);

  private:
    // The continued recording's length in whole seconds, fixed at the first rendering.
    std::optional<long long> continuedSeconds_;
};
