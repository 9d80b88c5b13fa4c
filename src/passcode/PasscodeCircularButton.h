#pragma once

#include "passcode/PasscodeButtonStyle.h"
#include "platform/graphics/CAShapeLayer.h"
#include "platform/uikit/UIButton.h"

#include <memory>
#include <optional>
#include <string>

// A round digit button of the passcode keypad: a circle outlined in its line colour around its title.
// The digit is its tag. Highlighting only recolours it (selected colours while highlighted).
class PasscodeCircularButton : public UIButton {
  public:
    // initWithNumber:frame:style:
    PasscodeCircularButton(const std::string& number, CGRect frame, const PasscodeButtonStyle& style);

    std::shared_ptr<CAShapeLayer> circle;
    std::optional<UIColor> lineColor;
    std::optional<UIColor> titleColor;
    std::optional<UIColor> fillColor;
    std::optional<UIColor> selectedLineColor;
    std::optional<UIColor> selectedFillColor;
    std::optional<UIColor> selectedTitleColor;
    std::optional<UIFont> fontp;

    void setHighlighted(bool isHighlighted);
};
