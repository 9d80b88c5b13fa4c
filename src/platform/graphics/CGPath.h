#pragma once

#include "platform/uikit/CGGeometry.h"

#include <vector>

// A path of straight segments: a list of subpaths, each a run of points, open or closed.
class CGPath {
  public:
    struct Subpath {
        std::vector<CGPoint> points;
        bool closed = false;
    };

    void moveTo(CGPoint point);
    // Starts a subpath at the point when there is none yet.
    void addLineTo(CGPoint point);
    void addLine(CGPoint from, CGPoint to);
    // A closed subpath around the rectangle.
    void addRect(CGRect rect);
    // A closed subpath along the oval inscribed in the rectangle (a polygon fine enough for any size
    // drawn on a screen).
    void addEllipseInRect(CGRect rect);
    void closeSubpath();
    void addPath(const CGPath& other);
    // The same path with every coordinate multiplied by the factor (points to pixels).
    CGPath scaledBy(double factor) const;

    bool isEmpty() const { return subpaths_.empty(); }
    const std::vector<Subpath>& subpaths() const { return subpaths_; }

  private:
    std::vector<Subpath> subpaths_;
};
