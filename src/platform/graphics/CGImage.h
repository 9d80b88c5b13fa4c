#pragma once

#include "platform/uikit/UIColor.h"

#include <cstdint>
#include <vector>

// One pixel: 8-bit red, green, blue and alpha, alpha not premultiplied (the order PNG stores).
struct RGBAPixel {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
    bool operator==(const RGBAPixel&) const = default;
};

// A raster of RGBA pixels, rows top to bottom, every pixel transparent when made. `scale` is the number
// of pixels per point of the drawing it holds.
class CGImage {
  public:
    CGImage(int width, int height, double scale = 1);

    int width() const { return width_; }
    int height() const { return height_; }
    double scale() const { return scale_; }

    RGBAPixel pixel(int x, int y) const { return pixels_[index(x, y)]; }
    void setPixel(int x, int y, RGBAPixel value) { pixels_[index(x, y)] = value; }
    // Lays a colour over the pixel with the given coverage (0...1), "source over".
    void blend(int x, int y, const UIColor& color, double coverage);

    const std::vector<RGBAPixel>& pixels() const { return pixels_; }

  private:
    std::size_t index(int x, int y) const { return static_cast<std::size_t>(y) * width_ + x; }

    int width_;
    int height_;
    double scale_;
    std::vector<RGBAPixel> pixels_;
};
