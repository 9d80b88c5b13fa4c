#pragma once

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <vector>

// Shows an image; an animation is a list of images and whether it runs.
class UIImageView : public UIView {
  public:
    explicit UIImageView(std::shared_ptr<UIImage> image = nullptr)
        : UIView(image ? CGRect{{0, 0}, image->size()} : CGRectZero), image(std::move(image)) {}
    UIImageView(CGRect frame, std::shared_ptr<UIImage> image) : UIView(frame), image(std::move(image)) {}

    std::shared_ptr<UIImage> image;
    std::vector<std::shared_ptr<UIImage>> animationImages;
    double animationDuration = 0;
    void startAnimating() { animating_ = true; }
    void stopAnimating() { animating_ = false; }
    bool isAnimating() const { return animating_; }

  private:
    bool animating_ = false;
};
