#pragma once

#include "platform/graphics/CAShapeLayer.h"
#include "platform/uikit/UIView.h"

#include <memory>

// One dot of the passcode entry row: an outlined circle, filled while its digit is typed.
class PasscodeCircularView : public UIView {
  public:
    // initWithFrame:lineColor:fillColor:
    PasscodeCircularView(CGRect frame, UIColor lineColor, UIColor fillColor);

    std::shared_ptr<CAShapeLayer> circle;
    UIColor lineColor;
    UIColor fillColor;

    void fill();
    void clear();
    bool isFilled() const { return filled_; }

  private:
    bool filled_ = false;
};
