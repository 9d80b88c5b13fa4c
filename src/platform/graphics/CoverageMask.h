#pragma once

#include "platform/graphics/Antialiasing.h"
#include "platform/graphics/CGLineCap.h"
#include "platform/graphics/CGPath.h"

#include <cstdint>
#include <vector>

// Which parts of each pixel a set of shapes covers, in pixel coordinates: every pixel holds 4 x 4 sample
// points, so shapes that overlap count once and coverage is exact to 1/16. Without antialiasing a pixel
// is covered wholly or not at all, by its centre. A sample exactly on an edge belongs to the shape when
// it lies on the shape's right (x) or lower end, so a one-pixel line at x = i fills column i.
class CoverageMask {
  public:
    CoverageMask(int width, int height);
    static CoverageMask full(int width, int height);

    // The stroke of every segment of the path: segments of the given width, the cap at the open ends of
    // each subpath, round joins between segments.
    void addStroke(const CGPath& path, double lineWidth, CGLineCap cap, Antialiasing antialiasing);
    // The inside of the path by the non-zero winding rule; open subpaths count as closed.
    void addFill(const CGPath& path, Antialiasing antialiasing);
    void intersect(const CoverageMask& other);

    int width() const { return width_; }
    int height() const { return height_; }
    // 0 (outside) ... 1 (wholly covered).
    double coverage(int x, int y) const;

    // The pixels [left, right) x [top, bottom) that the shapes may cover: none outside it is covered, so
    // painting a small shape on a large image looks only there.
    struct Extent {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };
    Extent extent() const { return extent_; }

  private:
    // Sets the samples inside the shape within its bounds; prepareRow(y) is told each row of samples first.
    template <class PrepareRow, class Inside>
    void addShape(double minX, double minY, double maxX, double maxY, Antialiasing antialiasing,
                  const PrepareRow& prepareRow, const Inside& inside);

    int width_;
    int height_;
    std::vector<std::uint16_t> samples_;
    Extent extent_;
};
