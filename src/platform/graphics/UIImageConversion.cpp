#include "platform/graphics/UIImageConversion.h"

#include <cmath>
#include <cstring>

std::shared_ptr<UIImage> UIImageFromCGImage(const CGImage& image) {
    std::vector<std::uint8_t> rgba(image.pixels().size() * sizeof(RGBAPixel));
    if (!rgba.empty()) std::memcpy(rgba.data(), image.pixels().data(), rgba.size());
    const double scale = image.scale() > 0 ? image.scale() : 1;
    return std::make_shared<UIImage>(CGSize{image.width() / scale, image.height() / scale}, scale,
                                     std::move(rgba));
}

CGImage CGImageFromUIImage(const UIImage& image) {
    const auto width = static_cast<int>(std::lround(image.size().width * image.scale()));
    const auto height = static_cast<int>(std::lround(image.size().height * image.scale()));
    if (width <= 0 || height <= 0 ||
        image.pixels().size() !=
            static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(RGBAPixel))
        return CGImage(0, 0, image.scale());
    CGImage raster(width, height, image.scale());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* bytes = image.pixels().data() + (static_cast<std::size_t>(y) * width + x) * 4;
            raster.setPixel(x, y, RGBAPixel{bytes[0], bytes[1], bytes[2], bytes[3]});
        }
    }
    return raster;
}
