#include "platform/graphics/PNGDecoding.h"

#include <png.h>

std::shared_ptr<UIImage> imageWithPNGData(const Data& bytes) {
    constexpr png_uint_32 largestSide = 4096;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (bytes.empty() || !png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return nullptr;
    if (image.width == 0 || image.height == 0 || image.width > largestSide || image.height > largestSide) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return std::make_shared<UIImage>(
        CGSize{static_cast<CGFloat>(image.width), static_cast<CGFloat>(image.height)}, 1, std::move(pixels));
}
