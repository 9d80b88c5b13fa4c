/*
 * Draws a second-by-second ruler into layers and, inside a scroll view, keeps only the layers for
 * seconds near the visible range. renderTicksIfNeeded gets that window from secondsInView and the
 * duration, reuses the layers of kept seconds by their offset from firstKeptSecond_, and calls
 * drawSecond for the rest. drawSecond draws the ticks and calls drawLabel; both append in
 * ascending seconds, so tickLayers and labelLayers stay in second order and equal in length.
 */
#include "recording/TimeRulerView.h"

#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIScrollView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {
constexpr CGFloat majorTickLength = 8;
constexpr CGFloat labelTop = 10;
constexpr int minorTicksPerSecond = 19;
// Nineteen steps of 0.05 fall at 0.05 through 0.95, so the next second's major tick supplies the
// twentieth.
constexpr double minorTickStep = 0.05;
// Seconds kept beyond the left of the scroll view's part on show, and ahead of its right, where the screen
// draws the seconds about to come (it renders about once a second while the ruler scrolls on).
constexpr int secondsKeptBehindView = 2;
constexpr int secondsKeptAheadOfView = 10;

// Index 10 is the half second, and the other even indices fall on tenths (index 2 is 0.1 s).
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

std::pair<int, int> TimeRulerView::secondsInView() const {
    const auto scrollView = std::dynamic_pointer_cast<UIScrollView>(superview());
    // Outside a scroll view, or when the scale is zero, negative or NaN, every second from 0 up
    // counts as in view, so none is dropped.
    if (!scrollView || !(pixelsPerSecond > 0)) return {0, std::numeric_limits<int>::max()};
    const CGRect shown = scrollView->visibleRect();
    // With the visible area starting at x 1000, the ruler at 0 and 100 points per second, left is
    // 10. A 375-point width makes right 13.75, so seconds 8 to 24 are kept.
    const double left = (shown.origin.x - frame().origin.x) / pixelsPerSecond;
    const double right = left + shown.width() / pixelsPerSecond;
    // Bounds are kept at 0 or more and below half of int's range, so the render loop's counter
    // cannot overflow.
    const auto clamp = [](double second) {
        return static_cast<int>(
            std::clamp(second, 0.0, static_cast<double>(std::numeric_limits<int>::max() / 2)));
    };
    return {clamp(std::floor(left) - secondsKeptBehindView),
            clamp(std::ceil(right) + secondsKeptAheadOfView)};
}

void TimeRulerView::renderTicksIfNeeded() {
    if (isContRecord && !continuedSeconds_)
        continuedSeconds_ = std::isfinite(duration) ? static_cast<long long>(std::ceil(duration)) : 0;
    // With no finite duration, nothing is drawn, though the continued length above has already
    // been fixed.
    if (!std::isfinite(duration)) return;
    const auto [viewFirst, viewLast] = secondsInView();
    const int reached =
        static_cast<int>(std::min<double>(std::ceil(duration), std::numeric_limits<int>::max() / 2));
    const int first = viewFirst;
    // A shrinking duration does not drop seconds already drawn, but the window's right edge still
    // caps them.
    const int last = std::min(std::max(reached, lastRenderedSecond), viewLast);
    const bool anyKept = !tickLayers.empty();
    // An unchanged window needs no work.
    if (anyKept && first == firstKeptSecond_ && last == lastRenderedSecond) return;
    if (!anyKept && last < first) return;
    // The seconds still in view keep their layers; the others go, and those new to it are drawn.
    auto keptTicks = std::move(tickLayers);
    auto keptLabels = std::move(labelLayers);
    const int keptFirst = firstKeptSecond_;
    tickLayers.clear();
    labelLayers.clear();
    // Every sublayer goes, and kept ones are added back in order below.
    layer().removeAllSublayers();
    for (int second = first; second <= last; ++second) {
        // Offset into the vectors that were kept, which begin at the old first second.
        const int index = second - keptFirst;
        if (index >= 0 && index < static_cast<int>(keptTicks.size())) {
            layer().addSublayer(keptLabels[static_cast<std::size_t>(index)]);
            layer().addSublayer(keptTicks[static_cast<std::size_t>(index)]);
            labelLayers.push_back(std::move(keptLabels[static_cast<std::size_t>(index)]));
            tickLayers.push_back(std::move(keptTicks[static_cast<std::size_t>(index)]));
        } else {
            drawSecond(second);
        }
    }
    firstKeptSecond_ = first;
    lastRenderedSecond = last;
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
    // With a continued length of 126 s, second 4 shows "02:10". Minutes are not wrapped, so 6000
    // shows "100:00".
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
    // Centred horizontally on x by the measured text width.
    label->frame = CGRect{{x - size.width / 2, y}, size};
    layer().addSublayer(label);
    labelLayers.push_back(label);
}
