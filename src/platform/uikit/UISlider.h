#pragma once

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"

#include <algorithm>
#include <memory>
#include <optional>

// A continuous value between a minimum and a maximum. setValue() clamps and sends nothing; a person's
// drag is setValue() followed by the value-changed event.
class UISlider : public UIControl {
  public:
    using UIControl::UIControl;
    float value() const { return value_; }
    void setValue(float value, bool /*animated*/ = false) { value_ = std::clamp(value, minimumValue, std::max(minimumValue, maximumValue)); }
    float minimumValue = 0;
    float maximumValue = 1;
    bool continuous = true;
    std::optional<UIColor> minimumTrackTintColor;
    std::optional<UIColor> maximumTrackTintColor;
    std::shared_ptr<UIImage> thumbImage;

  private:
    float value_ = 0;
};
