#pragma once

#include "platform/uikit/UIMenuElement.h"

#include <functional>
#include <memory>
#include <string>

using UIMenuElementAttributes = unsigned;
inline constexpr UIMenuElementAttributes UIMenuElementAttributesDisabled = 1u << 0;
inline constexpr UIMenuElementAttributes UIMenuElementAttributesDestructive = 1u << 1;
inline constexpr UIMenuElementAttributes UIMenuElementAttributesHidden = 1u << 2;

enum class UIMenuElementState { off, on, mixed };

// A menu entry that runs a handler when chosen.
class UIAction : public UIMenuElement {
  public:
    using Handler = std::function<void(UIAction&)>;
    UIAction(std::string title, std::shared_ptr<UIImage> image, std::string identifier, Handler handler)
        : UIMenuElement(std::move(title), std::move(image)), identifier(std::move(identifier)),
          handler_(std::move(handler)) {}

    static std::shared_ptr<UIAction> actionWithTitle(std::string title, std::shared_ptr<UIImage> image,
                                                     std::string identifier, Handler handler) {
        return std::make_shared<UIAction>(std::move(title), std::move(image), std::move(identifier), std::move(handler));
    }

    std::string identifier;
    UIMenuElementAttributes attributes = 0;
    UIMenuElementState state = UIMenuElementState::off;

    // What choosing it does: runs the handler, unless the action is disabled.
    void performWithSender() {
        if ((attributes & UIMenuElementAttributesDisabled) == 0 && handler_) handler_(*this);
    }

  private:
    Handler handler_;
};
