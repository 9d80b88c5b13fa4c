#include "platform/graphics/CGPath.h"

#include <cmath>
#include <numbers>

void CGPath::moveTo(CGPoint point) {
    subpaths_.push_back(Subpath{{point}, false});
}

void CGPath::addLineTo(CGPoint point) {
    if (subpaths_.empty() || subpaths_.back().closed) {
        moveTo(point);
        return;
    }
    subpaths_.back().points.push_back(point);
}

void CGPath::addLine(CGPoint from, CGPoint to) {
    moveTo(from);
    addLineTo(to);
}

void CGPath::addRect(CGRect rect) {
    moveTo({rect.minX(), rect.minY()});
    addLineTo({rect.maxX(), rect.minY()});
    addLineTo({rect.maxX(), rect.maxY()});
    addLineTo({rect.minX(), rect.maxY()});
    closeSubpath();
}

void CGPath::addEllipseInRect(CGRect rect) {
    constexpr int segments = 64;
    const CGFloat radiusX = rect.width() / 2;
    const CGFloat radiusY = rect.height() / 2;
    for (int index = 0; index < segments; ++index) {
        const double angle = 2 * std::numbers::pi * index / segments;
        const CGPoint point{rect.midX() + radiusX * std::cos(angle), rect.midY() + radiusY * std::sin(angle)};
        if (index == 0)
            moveTo(point);
        else
            addLineTo(point);
    }
    closeSubpath();
}

void CGPath::closeSubpath() {
    if (!subpaths_.empty()) subpaths_.back().closed = true;
}

void CGPath::addPath(const CGPath& other) {
    subpaths_.insert(subpaths_.end(), other.subpaths_.begin(), other.subpaths_.end());
}

CGPath CGPath::scaledBy(double factor) const {
    CGPath scaled = *this;
    for (Subpath& subpath : scaled.subpaths_) {
        for (CGPoint& point : subpath.points)
            point = {point.x * factor, point.y * factor};
    }
    return scaled;
}
