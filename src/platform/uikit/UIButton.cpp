#include "platform/uikit/UIButton.h"

UIButton::UIButton(UIButtonType type, CGRect frame)
    : UIControl(frame), type_(type), titleLabel_(std::make_shared<UILabel>()) {}

void UIButton::setTitle(const std::string& title, UIControlState state) {
    titles_[state] = title;
    if (state == UIControlStateNormal) titleLabel_->text = title;
}

std::optional<std::string> UIButton::titleForState(UIControlState state) const {
    const auto* title = lookUp(titles_, state);
    return title ? std::optional<std::string>(*title) : std::nullopt;
}

void UIButton::setImage(std::shared_ptr<UIImage> image, UIControlState state) { images_[state] = std::move(image); }

std::shared_ptr<UIImage> UIButton::imageForState(UIControlState state) const {
    const auto* image = lookUp(images_, state);
    return image ? *image : nullptr;
}

void UIButton::setBackgroundImage(std::shared_ptr<UIImage> image, UIControlState state) {
    backgroundImages_[state] = std::move(image);
}

std::shared_ptr<UIImage> UIButton::backgroundImageForState(UIControlState state) const {
    const auto* image = lookUp(backgroundImages_, state);
    return image ? *image : nullptr;
}

void UIButton::setTitleColor(UIColor color, UIControlState state) { titleColors_[state] = std::move(color); }

std::optional<UIColor> UIButton::titleColorForState(UIControlState state) const {
    const auto* color = lookUp(titleColors_, state);
    return color ? std::optional<UIColor>(*color) : std::nullopt;
}
