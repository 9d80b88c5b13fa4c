#pragma once

#include "platform/graphics/CAShapeLayer.h"
#include "platform/uikit/CATextLayer.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The time scale under the live waveform: for every whole second a major tick (8 points) with an "mm:ss"
// label below it, and 19 minor ticks at 0.05 s steps between seconds (6 points at the half second, 4 at
// each tenth, 2 between). The screen sets duration as the recording grows and calls renderTicksIfNeeded,
// which draws each second not drawn yet, once, up to the ceiling of the duration; nothing is redrawn. In a
// scroll view only the seconds on show (and a few either side) are kept: those that left it are dropped,
// those that come into it are drawn, so a tick and a printed screen cost the same however long the ruler
// (a continued recording of hours). A continued recording's labels count on from its length in whole
// seconds (the ceiling of the duration set before the first rendering), for the life of the ruler.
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
    // The layers of the seconds kept, in order from firstKeptSecond() on.
    std::vector<std::shared_ptr<CAShapeLayer>> tickLayers;
    std::vector<std::shared_ptr<CATextLayer>> labelLayers;
    // The last second kept.
    int lastRenderedSecond = -1;
    int firstKeptSecond() const { return firstKeptSecond_; }

    virtual void renderTicksIfNeeded();
    // The 20 ticks of second s in one shape layer, and its label.
    virtual void drawSecond(int second);
    // The label of second s, centred on x, its top at y.
    virtual void drawLabel(int second, CGFloat x, CGFloat y);

  private:
    // The seconds the scroll view holding the ruler shows, with a few either side; all of them outside one.
    std::pair<int, int> secondsInView() const;

    // The continued recording's length in whole seconds, fixed at the first rendering.
    std::optional<long long> continuedSeconds_;
    int firstKeptSecond_ = 0;
};
