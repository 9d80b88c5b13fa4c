#pragma once

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The layer behind a view: the look properties screens set on it (corners, border, shadow, mask), its
// sublayers and its running animations by key. Nothing is drawn here; subclasses that draw themselves live
// with the graphics.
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

    // An animation added under a key replaces the one under that key.
    void addAnimation(CAAnimation animation, const std::string& key) {
        animations_[key] = std::move(animation);
    }
    void removeAnimationForKey(const std::string& key) { animations_.erase(key); }
    void removeAllAnimations() { animations_.clear(); }
    // The keys of the running animations, in key order.
    std::vector<std::string> animationKeys() const {
        std::vector<std::string> keys;
        for (const auto& [key, animation] : animations_)
            keys.push_back(key);
        return keys;
    }
    // The animation under the key when it is of that kind, else none.
    template <class Animation> const Animation* animationForKey(const std::string& key) const {
        const auto found = animations_.find(key);
        return found == animations_.end() ? nullptr : std::get_if<Animation>(&found->second);
    }

  private:
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::map<std::string, CAAnimation> animations_;
};
