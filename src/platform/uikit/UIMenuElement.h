#pragma once

#include "platform/uikit/UIImage.h"

#include <memory>
#include <string>

// An entry of a menu: an action or a sub-menu.
class UIMenuElement {
  public:
    virtual ~UIMenuElement() = default;
    std::string title;
    std::shared_ptr<UIImage> image;

  protected:
    UIMenuElement(std::string title, std::shared_ptr<UIImage> image) : title(std::move(title)), image(std::move(image)) {}
};
