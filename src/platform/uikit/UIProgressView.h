#pragma once

#include "platform/uikit/UIView.h"

#include <algorithm>

// A bar showing a fraction from 0 to 1.
class UIProgressView : public UIView {
  public:
    using UIView::UIView;
    float progress() const { return progress_; }
    void setProgress(float progress, bool /*animated*/ = false) { progress_ = std::clamp(progress, 0.0f, 1.0f); }
    std::optional<UIColor> progressTintColor;
    std::optional<UIColor> trackTintColor;

  private:
    float progress_ = 0;
};
