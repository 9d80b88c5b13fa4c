#include "platform/graphics/CGImage.h"

#include <algorithm>
#include <cassert>
#include <cmath>

CGImage::CGImage(int width, int height, double scale)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), scale_(scale),
      pixels_(static_cast<std::size_t>(width_) * height_) {}

static std::uint8_t toByte(double component) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

void CGImage::blend(int x, int y, const UIColor& color, double coverage) {
    assert(x >= 0 && x < width_ && y >= 0 && y < height_);
    const double sourceAlpha = std::clamp(color.alpha * coverage, 0.0, 1.0);
    if (sourceAlpha <= 0) return;
    RGBAPixel& target = pixels_[index(x, y)];
    // Opaque paint replaces the pixel: what the mix below gives, without its arithmetic.
    if (sourceAlpha >= 1) {
        target = RGBAPixel{toByte(color.red), toByte(color.green), toByte(color.blue), 255};
        return;
    }
    const double targetAlpha = target.alpha / 255.0;
    const double outAlpha = sourceAlpha + targetAlpha * (1 - sourceAlpha);
    auto mix = [&](double source, std::uint8_t targetByte) {
        return (source * sourceAlpha + targetByte / 255.0 * targetAlpha * (1 - sourceAlpha)) / outAlpha;
    };
    target = RGBAPixel{toByte(mix(color.red, target.red)), toByte(mix(color.green, target.green)),
                       toByte(mix(color.blue, target.blue)), toByte(outAlpha)};
}
