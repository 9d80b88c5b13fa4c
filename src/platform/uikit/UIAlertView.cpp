#include "platform/uikit/UIAlertView.h"

#include "platform/uikit/UIApplication.h"

UIAlertView::UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                         const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : title(std::move(title)), message(std::move(message)), delegate(std::move(delegate)) {
    if (!cancelButtonTitle.empty()) cancelButtonIndex_ = addButtonWithTitle(cancelButtonTitle);
    for (const auto& other : otherButtonTitles) addButtonWithTitle(other);
}

void UIAlertView::setAlertViewStyle(UIAlertViewStyle style) {
    style_ = style;
    textFields_.clear();
    const int count = style == UIAlertViewStyle::defaultStyle                 ? 0
                      : style == UIAlertViewStyle::loginAndPasswordInput ? 2
                                                                             : 1;
    for (int index = 0; index < count; ++index) {
        auto field = std::make_shared<UITextField>();
        field->secureTextEntry = style == UIAlertViewStyle::secureTextInput || index == 1;
        textFields_.push_back(field);
    }
}

int UIAlertView::addButtonWithTitle(const std::string& buttonTitle) {
    buttons_.push_back(buttonTitle);
    return static_cast<int>(buttons_.size()) - 1;
}

std::shared_ptr<UITextField> UIAlertView::textFieldAtIndex(int index) const {
    if (index < 0 || index >= static_cast<int>(textFields_.size())) return nullptr;
    return textFields_[static_cast<std::size_t>(index)];
}

void UIAlertView::show() { UIApplication::sharedApplication().showAlertView(shared_from_this()); }

bool UIAlertView::isVisible() const {
    for (const auto& shown : UIApplication::sharedApplication().visibleAlertViews()) {
        if (shown.get() == this) return true;
    }
    return false;
}

void UIAlertView::dismissWithClickedButtonIndex(int buttonIndex, bool /*animated*/) {
    auto keep = shared_from_this();
    if (!isVisible()) return;
    UIApplication::sharedApplication().removeAlertView(*this);
    if (auto listener = delegate.lock()) listener->clickedButtonAtIndex(*this, buttonIndex);
    if (auto listener = delegate.lock()) listener->didDismissWithButtonIndex(*this, buttonIndex);
}
