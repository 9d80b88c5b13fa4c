#include "platform/uikit/UIImage.h"

#include "platform/uikit/AssetCatalogue.h"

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

std::string UIImage::description() const {
    if (symbol_) return "symbol:" + name_;
    if (!name_.empty() || pixels_.empty()) return name_;
    return "drawn " + std::to_string(static_cast<int>(size_.width)) + "x" +
           std::to_string(static_cast<int>(size_.height));
}
