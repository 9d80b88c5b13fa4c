#pragma once

#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIImage.h"

#include <functional>
#include <memory>

struct UIGraphicsImageRendererFormat {
    double scale = 1; // pixels per point
};

// Renders drawing code into a new image of a size in points at the format's scale. The image starts
// transparent; while the drawing code runs its context is the current one.
class UIGraphicsImageRenderer {
  public:
    UIGraphicsImageRenderer(CGSize size, UIGraphicsImageRendererFormat format)
        : size_(size), format_(format) {}

    std::shared_ptr<UIImage> image(const std::function<void(CGContext& context)>& actions) const;

  private:
    CGSize size_;
    UIGraphicsImageRendererFormat format_;
};
