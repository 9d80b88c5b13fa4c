#pragma once

#include "platform/graphics/CGGradient.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/CGLineCap.h"
#include "platform/graphics/CGPath.h"
#include "platform/graphics/CoverageMask.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>
#include <vector>

// Options of drawLinearGradient: whether the end colours continue past the start and end points.
enum class CGGradientDrawingOptions { none, drawsBeforeStartLocation, drawsAfterEndLocation, drawsBothEnds };

// A drawing context over a raster of our own. Coordinates are in points, y growing downward; the context
// maps them to pixels by its scale. The state (colours, line width and cap, alpha, antialiasing, clip)
// can be saved and restored; the current path is not part of the state.
//
// Protocol: build a path (addPath, addRect...), then strokePath(), fillPath() or clip(), each of which
// uses the current path up. replacePathWithStrokedPath() turns the path into the area its stroke covers,
// which clip() and fillPath() then use.
class CGContext {
  public:
    // A transparent raster of the size in points times the scale, rounded up to whole pixels.
    CGContext(CGSize size, double scale);

    CGSize size() const { return size_; }
    double scale() const { return scale_; }
    const CGImage& image() const { return *image_; }
    std::shared_ptr<CGImage> makeImage() const { return std::make_shared<CGImage>(*image_); }

    void saveGState();
    void restoreGState();

    void setFillColor(const UIColor& color) { state_.fillColor = color; }
    void setStrokeColor(const UIColor& color) { state_.strokeColor = color; }
    void setLineWidth(double width) { state_.lineWidth = width; }
    void setLineCap(CGLineCap cap) { state_.lineCap = cap; }
    void setAlpha(double alpha) { state_.alpha = alpha; }
    // Edges are smoothed only while antialiasing is both allowed and on.
    void setAllowsAntialiasing(bool allows) { state_.allowsAntialiasing = allows; }
    void setShouldAntialias(bool should) { state_.shouldAntialias = should; }
    bool antialiases() const { return state_.allowsAntialiasing && state_.shouldAntialias; }

    void addPath(const CGPath& path);
    void addRect(CGRect rect);
    void replacePathWithStrokedPath();
    void fillPath();
    void strokePath();
    // Narrows the clip to the current path's inside (non-zero winding), or to its stroke after
    // replacePathWithStrokedPath().
    void clip();
    void fill(CGRect rect);

    // Paints, inside the clip, the gradient along the line from start to end; the colour is constant on
    // lines at right angles to it. Start and end in points.
    void drawLinearGradient(const CGGradient& gradient, CGPoint start, CGPoint end,
                            CGGradientDrawingOptions options);

    // Draws the image stretched over rect (points), inside the clip, each pixel taking the image's pixel
    // under its centre.
    void drawImage(const CGImage& image, CGRect rect);

  private:
    struct StrokeOutline {
        double lineWidth;
        CGLineCap cap;
    };
    struct State {
        UIColor fillColor = UIColor::blackColor();
        UIColor strokeColor = UIColor::blackColor();
        double lineWidth = 1;
        CGLineCap lineCap = CGLineCap::butt;
        double alpha = 1;
        bool allowsAntialiasing = true;
        bool shouldAntialias = true;
        std::shared_ptr<const CoverageMask> clip; // none: everything
    };

    CoverageMask currentPathArea() const;
    void paint(const CoverageMask& area, const UIColor& color);
    Antialiasing antialiasing() const { return antialiases() ? Antialiasing::on : Antialiasing::off; }

    CGSize size_;
    double scale_;
    std::shared_ptr<CGImage> image_;
    State state_;
    std::vector<State> savedStates_;
    CGPath path_;
    std::optional<StrokeOutline> pathIsStrokeOf_;
};
