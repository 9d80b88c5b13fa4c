#include "recording/TimeRulerView.h"

#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr CGFloat majorTickLength = 8;
constexpr CGFloat labelTop = 10;
constexpr int minorTicksPerSecond = 19;
constexpr double minorTickStep = 0.05;

CGFloat minorTickLength(int index) {
    if (index == 10) return 6;
    return index % 2 == 0 ? 4 : 2;
}
} // namespace

TimeRulerView::TimeRulerView(CGRect frame)
    : UIView(frame),
      pixelsPerSecond(UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::phone ? 100
                                                                                                    : 150) {
    backgroundColor = UIColor::clearColor();
}

void TimeRulerView::renderTicksIfNeeded() {
    if (isContRecord && !continuedSeconds_)
        continuedSeconds_ = std::isfinite(duration) ? static_cast<long long>(std::ceil(duration)) : 0;
    if (!std::isfinite(duration)) return;
    const double last = std::ceil(duration);
    if (last <= lastRenderedSecond) return;
    for (int second = lastRenderedSecond + 1; second <= last; ++second)
        drawSecond(second);
    lastRenderedSecond = static_cast<int>(last);
}

void TimeRulerView::drawSecond(int second) {
    const CGFloat x = pixelsPerSecond * second;
    CGPath path;
    path.addLine(CGPoint{x, 0}, CGPoint{x, majorTickLength});
    drawLabel(second, x, labelTop);
    for (int index = 1; index <= minorTicksPerSecond; ++index) {
        const CGFloat minorX = pixelsPerSecond * (second + minorTickStep * index);
        path.addLine(CGPoint{minorX, 0}, CGPoint{minorX, minorTickLength(index)});
    }
    auto ticks = std::make_shared<CAShapeLayer>();
    ticks->path = path;
    ticks->strokeColor = lineColor;
    ticks->lineWidth = 1;
    ticks->fillColor.reset();
    layer().addSublayer(ticks);
    tickLayers.push_back(ticks);
}

void TimeRulerView::drawLabel(int second, CGFloat x, CGFloat y) {
    const long long shown = second + (isContRecord ? continuedSeconds_.value_or(0) : 0);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", shown / 60, shown % 60);
    auto label = std::make_shared<CATextLayer>();
    label->string = text;
    label->fontName = font.fontName;
    label->fontSize = font.pointSize;
    label->foregroundColor = textColor;
    label->contentsScale = UIScreen::mainScreen().scale();
    const CGSize size = sizeWithFont(label->string, font);
    label->frame = CGRect{{x - size.width / 2, y}, size};
    layer().addSublayer(label);
    labelLayers.push_back(label);
}
