#include "platform/graphics/CGContext.h"

#include <algorithm>
#include <cmath>

static UIColor withAlphaMultiplied(const UIColor& color, double factor) {
    return color.colorWithAlphaComponent(std::clamp(color.alpha * factor, 0.0, 1.0));
}

static int pixels(double points, double scale) {
    const double count = std::ceil(points * scale);
    return std::isfinite(count) && count > 0 ? static_cast<int>(count) : 0;
}

CGContext::CGContext(CGSize size, double scale)
    : size_(size), scale_(scale),
      image_(std::make_shared<CGImage>(pixels(size.width, scale), pixels(size.height, scale), scale)) {}

void CGContext::saveGState() {
    savedStates_.push_back(state_);
}

void CGContext::restoreGState() {
    if (savedStates_.empty()) return;
    state_ = savedStates_.back();
    savedStates_.pop_back();
}

void CGContext::addPath(const CGPath& path) {
    path_.addPath(path);
}

void CGContext::addRect(CGRect rect) {
    path_.addRect(rect);
}

void CGContext::replacePathWithStrokedPath() {
    pathIsStrokeOf_ = StrokeOutline{state_.lineWidth, state_.lineCap};
}

CoverageMask CGContext::currentPathArea() const {
    CoverageMask area(image_->width(), image_->height());
    const CGPath inPixels = path_.scaledBy(scale_);
    if (pathIsStrokeOf_) {
        area.addStroke(inPixels, pathIsStrokeOf_->lineWidth * scale_, pathIsStrokeOf_->cap, antialiasing());
    } else {
        area.addFill(inPixels, antialiasing());
    }
    return area;
}

void CGContext::paint(const CoverageMask& area, const UIColor& color) {
    const UIColor painted = withAlphaMultiplied(color, state_.alpha);
    const CoverageMask::Extent extent = area.extent();
    for (int y = extent.top; y < extent.bottom; ++y) {
        for (int x = extent.left; x < extent.right; ++x) {
            const double coverage = area.coverage(x, y);
            if (coverage > 0) image_->blend(x, y, painted, coverage);
        }
    }
}

void CGContext::fillPath() {
    CoverageMask area = currentPathArea();
    if (state_.clip) area.intersect(*state_.clip);
    paint(area, state_.fillColor);
    path_ = CGPath();
    pathIsStrokeOf_.reset();
}

void CGContext::strokePath() {
    CoverageMask area(image_->width(), image_->height());
    area.addStroke(path_.scaledBy(scale_), state_.lineWidth * scale_, state_.lineCap, antialiasing());
    if (state_.clip) area.intersect(*state_.clip);
    paint(area, state_.strokeColor);
    path_ = CGPath();
    pathIsStrokeOf_.reset();
}

void CGContext::clip() {
    CoverageMask area = currentPathArea();
    if (state_.clip) area.intersect(*state_.clip);
    state_.clip = std::make_shared<const CoverageMask>(std::move(area));
    path_ = CGPath();
    pathIsStrokeOf_.reset();
}

void CGContext::fill(CGRect rect) {
    CGPath kept = path_;
    auto keptStroke = pathIsStrokeOf_;
    path_ = CGPath();
    pathIsStrokeOf_.reset();
    path_.addRect(rect);
    fillPath();
    path_ = kept;
    pathIsStrokeOf_ = keptStroke;
}

void CGContext::drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end,
                                   CGGradientDrawingOptions options) {
    const double dx = (end.x - start.x) * scale_;
    const double dy = (end.y - start.y) * scale_;
    const double lengthSquared = dx * dx + dy * dy;
    if (!(lengthSquared > 0) || !std::isfinite(lengthSquared)) return;
    const bool before = options == CGGradientDrawingOptions::drawsBeforeStartLocation ||
                        options == CGGradientDrawingOptions::drawsBothEnds;
    const bool after = options == CGGradientDrawingOptions::drawsAfterEndLocation ||
                       options == CGGradientDrawingOptions::drawsBothEnds;
    const CoverageMask::Extent extent =
        state_.clip ? state_.clip->extent() : CoverageMask::Extent{0, 0, image_->width(), image_->height()};
    for (int y = extent.top; y < extent.bottom; ++y) {
        for (int x = extent.left; x < extent.right; ++x) {
            const double coverage = state_.clip ? state_.clip->coverage(x, y) : 1.0;
            if (coverage <= 0) continue;
            const double t =
                ((x + 0.5 - start.x * scale_) * dx + (y + 0.5 - start.y * scale_) * dy) / lengthSquared;
            if ((t < 0 && !before) || (t > 1 && !after)) continue;
            image_->blend(x, y, withAlphaMultiplied(gradient.colorAt(t), state_.alpha), coverage);
        }
    }
}

void CGContext::drawImage(const CGImage& source, CGRect rect) {
    if (source.width() == 0 || source.height() == 0 || !(rect.width() > 0) || !(rect.height() > 0)) return;
    CoverageMask area(image_->width(), image_->height());
    CGPath outline;
    outline.addRect(rect);
    area.addFill(outline.scaledBy(scale_), antialiasing());
    if (state_.clip) area.intersect(*state_.clip);
    const double pixelsPerSourceX = rect.width() * scale_ / source.width();
    const double pixelsPerSourceY = rect.height() * scale_ / source.height();
    const CoverageMask::Extent extent = area.extent();
    for (int y = extent.top; y < extent.bottom; ++y) {
        for (int x = extent.left; x < extent.right; ++x) {
            const double coverage = area.coverage(x, y);
            if (coverage <= 0) continue;
            const int sourceX = std::clamp(
                static_cast<int>((x + 0.5 - rect.minX() * scale_) / pixelsPerSourceX), 0, source.width() - 1);
            const int sourceY =
                std::clamp(static_cast<int>((y + 0.5 - rect.minY() * scale_) / pixelsPerSourceY), 0,
                           source.height() - 1);
            const RGBAPixel pixel = source.pixel(sourceX, sourceY);
            const UIColor color = UIColor::colorWithRed(pixel.red / 255.0, pixel.green / 255.0,
                                                        pixel.blue / 255.0, pixel.alpha / 255.0);
            image_->blend(x, y, withAlphaMultiplied(color, state_.alpha), coverage);
        }
    }
}
