#pragma once

#include "platform/uikit/CGGeometry.h"

#include <memory>
#include <string>

// An image. Named images come from the asset catalogue (resources/Assets.json), which gives each name
// its size in points; the terminal shows an image by its name.
class UIImage {
  public:
    UIImage(std::string name, CGSize size) : name_(std::move(name)), size_(size) {}
    virtual ~UIImage() = default;

    // The catalogue's image of that name; none when the catalogue has no such image.
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);

    const std::string& name() const { return name_; }
    CGSize size() const { return size_; }

  private:
    std::string name_;
    CGSize size_;
};
