/*
 * Builds the slider's image views and labels, maps values to horizontal positions and back, and
 * moves the thumb during a touch drag. Value and thumb meet in two directions: layoutSubviews
 * places the thumb from value_, while a drag places the thumb and reads the value back from its
 * centre. layoutSubviews and drawRect both refresh the orange mask, so the highlight follows the
 * thumb whichever changed.
 */
#include "shared/WPQSlider.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {
// Turns NaN or infinite geometry, such as a ratio over a zero width, into 0 before it reaches a
// frame.
double finiteOrZero(double number) {
    return std::isfinite(number) ? number : 0;
}
} // namespace

std::shared_ptr<WPQSlider> WPQSlider::initWithFrame(CGRect frame) {
    auto slider = std::make_shared<WPQSlider>(frame);
    // The image views and labels are null until commonInit runs, and the other methods dereference
    // them.
    slider->commonInit();
    return slider;
}

void WPQSlider::commonInit() {
    value_ = 0;
    minimumValue = 0;
    maximumValue = 1;
    continuous = true;
    thumbOn = false;
    stepped_ = false;
    decimalPlaces = 0;
    backgroundColor = UIColor::clearColor();
    trackImageViewNormal = std::make_shared<UIImageView>(UIImage::imageNamed(""));
    addSubview(trackImageViewNormal);
    trackImageViewHighlighted = std::make_shared<UIImageView>(UIImage::imageNamed(""));
    addSubview(trackImageViewHighlighted);
    thumbImageView = std::make_shared<UIImageView>(UIImage::imageNamed("Thumb"));
    addSubview(thumbImageView);

    labelOnThumb = std::make_shared<UILabel>();
    labelOnThumb->textColor = UIColor::whiteColor();
    labelOnThumb->backgroundColor = UIColor::clearColor();
    labelOnThumb->textAlignment = NSTextAlignment::center;
    labelAboveThumb = std::make_shared<UILabel>();
    labelAboveThumb->textColor = UIColor::colorWithRed(0.9098, 0.5922, 0.3098, 1);
    labelAboveThumb->backgroundColor = UIColor::clearColor();
    labelAboveThumb->textAlignment = NSTextAlignment::center;
    showValueInLabels();
}

void WPQSlider::setStepped(bool stepped) {
    stepped_ = stepped;
    trackImageViewNormal->image = UIImage::imageNamed(stepped ? "stepped_track_grey" : "track_grey");
    trackImageViewHighlighted->image = UIImage::imageNamed(stepped ? "stepped_track_orange" : "track_orange");
}

std::string WPQSlider::valueStringFormat() const {
    char format[32];
    // The doubled percent writes one literal percent sign, so decimalPlaces 2 builds "%.2f" and
    // 0.5 shows as "0.50".
    std::snprintf(format, sizeof format, "%%.%df", decimalPlaces);
    return format;
}

void WPQSlider::showValueInLabels() {
    char text[64];
    std::snprintf(text, sizeof text, valueStringFormat().c_str(), static_cast<double>(value_));
    labelOnThumb->text = text;
    labelAboveThumb->text = text;
}

void WPQSlider::setValue(float value) {
    // A range given upside down is repaired before clamping: minimum 5 and maximum 3 make the
    // maximum 6.
    if (maximumValue < minimumValue) maximumValue = minimumValue + 1;
    value = std::clamp(value, minimumValue, maximumValue);
    if (std::fabs(value - value_) < FLT_EPSILON) return;
    value_ = value;
    showValueInLabels();
    setNeedsLayout();
    setNeedsDisplay();
}

float WPQSlider::xForValue(float value) const {
    if (std::fabs(maximumValue - minimumValue) <= FLT_EPSILON) return 0;
    // With range 0 to 10 and bounds width 200, value 2.5 gives fraction 0.25 and x 50; values
    // outside the range are pinned to 0 or 200.
    const double fraction =
        std::clamp(static_cast<double>((value - minimumValue) / (maximumValue - minimumValue)), 0.0, 1.0);
    return static_cast<float>(finiteOrZero(bounds().width() * fraction));
}

float WPQSlider::valueForX(float x) const {
    // Unlike xForValue this divides by the frame width and does not clamp: x 50 on a 200-wide
    // frame with range 0 to 10 gives 2.5.
    return minimumValue + static_cast<float>(x / frame().width()) * (maximumValue - minimumValue);
}

float WPQSlider::stepMarkerXCloseToX(float x) const {
    const float ratio = std::clamp(static_cast<float>(x / frame().width()), 0.0f, 1.0f);
    int mark = 0;
    float threshold = 0.1f;
    // Counts how many of the thresholds 0.1, 0.3, 0.5, 0.7 and 0.9 lie below the ratio, giving
    // mark 0 to 5; x 130 on a 200-wide frame is ratio 0.65, passes three thresholds and snaps to
    // 120.
    for (int index = 0; index < 5; ++index, threshold += 0.2f) {
        if (threshold < ratio) ++mark;
    }
    return static_cast<float>(frame().width() * mark * 0.2);
}

void WPQSlider::layoutSubviews() {
    if (bounds().isEmpty()) return;
    trackImageViewNormal->setFrame(bounds());
    trackImageViewHighlighted->setFrame(bounds());
    const double trackHeight = trackImageViewNormal->frame().height();
    // The thumb scales with the track height: a 64-point track gives a 91 by 98 thumb.
    thumbImageView->setFrame(CGRectMake(0, 0, trackHeight * 91 / 64, trackHeight * 98 / 64));
    thumbImageView->setCenter(
        CGPoint{finiteOrZero(xForValue(value_)), finiteOrZero(trackImageViewNormal->frame().midY())});
    labelOnThumb->setFrame(thumbImageView->frame());
    labelAboveThumb->setFrame(thumbImageView->frame().offsetBy(0, -0.6 * thumbImageView->frame().height()));
    updateTrackHighlight();
}

// During a drag the thumb's centre follows the touch rather than value_, so recentring the labels
// here keeps them on the moving thumb.
void WPQSlider::drawRect(CGRect) {
    const CGPoint thumbCenter = thumbImageView->center();
    labelOnThumb->setCenter(thumbCenter);
    labelAboveThumb->setCenter(
        CGPoint{thumbCenter.x, thumbCenter.y - 0.6 * labelAboveThumb->frame().height()});
    updateTrackHighlight();
}

void WPQSlider::updateTrackHighlight() {
    if (trackImageViewNormal->bounds().isEmpty()) return;
    double width = thumbImageView->frame().midX() - trackImageViewNormal->frame().minX();
    if (!std::isfinite(width) || width < 0) width = 0;
    // The mask shows the part of the orange track that its frame covers.
    auto mask = std::make_shared<CALayer>();
    mask->frame = CGRectMake(0, 0, width, trackImageViewNormal->frame().height());
    trackImageViewHighlighted->layer().mask = mask;
}

bool WPQSlider::beginTrackingWithTouch(CGPoint location) {
    // Returning true keeps tracking even off the thumb, so the later calls check thumbOn
    // themselves.
    thumbOn = thumbImageView->frame().contains(location);
    return true;
}

bool WPQSlider::continueTrackingWithTouch(CGPoint location) {
    if (!thumbOn) return true;
    const double x = std::clamp(static_cast<double>(location.x), static_cast<double>(xForValue(minimumValue)),
                                static_cast<double>(xForValue(maximumValue)));
    thumbImageView->setCenter(CGPoint{x, thumbImageView->center().y});
    // Stepped or non-continuous sliders only move the thumb here; their value and event come at
    // release.
    if (continuous && !stepped_) {
        value_ = valueForX(static_cast<float>(thumbImageView->center().x));
        showValueInLabels();
        sendActionsForControlEvents(UIControlEventValueChanged);
    }
    setNeedsDisplay();
    return true;
}

void WPQSlider::endTrackingWithTouch(CGPoint location) {
    if (!thumbOn) return;
    if (stepped_) {
        thumbImageView->setCenter(
            CGPoint{stepMarkerXCloseToX(static_cast<float>(location.x)), thumbImageView->center().y});
        setNeedsDisplay();
    }
    value_ = valueForX(static_cast<float>(thumbImageView->center().x));
    showValueInLabels();
    sendActionsForControlEvents(UIControlEventValueChanged);
    thumbOn = false;
}
