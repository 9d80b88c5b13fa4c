#pragma once

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

// A continuous value between a minimum and a maximum. setValue() clamps and sends nothing; a person's
// drag is setValue() followed by the value-changed event.
class UISlider : public UIControl {
  public:
    using UIControl::UIControl;
    float value() const { return value_; }
    void setValue(float value, bool /*animated*/ = false) {
        value_ = std::clamp(value, minimumValue, std::max(minimumValue, maximumValue));
    }
    float minimumValue = 0;
    float maximumValue = 1;
    bool continuous = true;
    std::optional<UIColor> minimumTrackTintColor;
    std::optional<UIColor> maximumTrackTintColor;
    // A state without its own thumb shows the normal one.
    void setThumbImage(std::shared_ptr<UIImage> image, UIControlState state) {
        thumbImages_[state] = std::move(image);
    }
    std::shared_ptr<UIImage> thumbImageForState(UIControlState state) const {
        auto found = thumbImages_.find(state);
        if (found == thumbImages_.end()) found = thumbImages_.find(UIControlStateNormal);
        return found == thumbImages_.end() ? nullptr : found->second;
    }

  private:
    float value_ = 0;
    std::map<UIControlState, std::shared_ptr<UIImage>> thumbImages_;
};
