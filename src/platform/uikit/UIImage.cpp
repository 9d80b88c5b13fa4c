#include "platform/uikit/UIImage.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NSBundle.h"

#include <nlohmann/json.hpp>

namespace {
const nlohmann::json& catalogueImages() {
    static const nlohmann::json images = [] {
        auto text = readWholeFile(NSBundle::mainBundle().resourcePath() + "/Assets.json");
        if (!text) return nlohmann::json::object();
        auto parsed = nlohmann::json::parse(*text, nullptr, false);
        if (!parsed.is_object() || !parsed.contains("images")) return nlohmann::json::object();
        return parsed["images"];
    }();
    return images;
}
} // namespace

std::shared_ptr<UIImage> UIImage::imageNamed(const std::string& name) {
    const auto& images = catalogueImages();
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
