#include "platform/uikit/UIImage.h"

#include "platform/uikit/AssetCatalogue.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    const auto& images = assetCatalogueSection("images");
    auto found = images.find(name);
    if (found == images.end()) return nullptr;
    const CGSize size{found->value("width", 0.0), found->value("height", 0.0)};
    return std::make_shared<UIImage>(name, size);
}

std::shared_ptr<UIImage> UIImage::systemImageNamed(const std::string& name) {
    auto image = std::make_shared<UIImage>(name, CGSize{24, 24});
    image->symbol_ = true;
    return image;
}

std::shared_ptr<UIImage> UIImage::withTintColor(const UIColor& color,
                                                UIImageRenderingMode renderingMode) const {
    auto tinted = std::make_shared<UIImage>(*this);
    tinted->renderingMode_ = renderingMode;
    const auto channel = [](double value) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    for (std::size_t pixel = 0; pixel + 3 < tinted->pixels_.size(); pixel += 4) {
        tinted->pixels_[pixel] = channel(color.red);
        tinted->pixels_[pixel + 1] = channel(color.green);
        tinted->pixels_[pixel + 2] = channel(color.blue);
        tinted->pixels_[pixel + 3] = channel(tinted->pixels_[pixel + 3] / 255.0 * color.alpha);
    }
    return tinted;
}

std::string UIImage::description() const {
    if (symbol_) return "symbol:" + name_;
    if (!name_.empty() || pixels_.empty()) return name_;
    return "drawn " + std::to_string(static_cast<int>(size_.width)) + "x" +
           std::to_string(static_cast<int>(size_.height));
}
