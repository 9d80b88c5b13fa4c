#pragma once

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>
#include <vector>

// The layer behind a view: the look properties screens set on it (corners, border, shadow, mask).
// Nothing is drawn here; subclasses that draw themselves live with the graphics.
class CALayer {
  public:
    virtual ~CALayer() = default;

    CGRect frame;
    CGFloat cornerRadius = 0;
    CGFloat borderWidth = 0;
    std::optional<UIColor> borderColor;
    std::optional<UIColor> backgroundColor;
    bool masksToBounds = false;
    std::optional<UIColor> shadowColor;
    float shadowOpacity = 0;
    CGSize shadowOffset{0, -3};
    CGFloat shadowRadius = 3;
    float opacity = 1;
    std::shared_ptr<CALayer> mask;

    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<CALayer> layer) { sublayers_.push_back(std::move(layer)); }
    void removeAllSublayers() { sublayers_.clear(); }

  private:
    std::vector<std::shared_ptr<CALayer>> sublayers_;
};
