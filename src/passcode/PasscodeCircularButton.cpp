#include "passcode/PasscodeCircularButton.h"

#include <charconv>

namespace {
int integerValue(const std::string& text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}
} // namespace

PasscodeCircularButton::PasscodeCircularButton(const std::string& number, CGRect frame,
                                               const PasscodeButtonStyle& style)
    : UIButton(UIButtonType::custom, frame), circle(std::make_shared<CAShapeLayer>()),
      lineColor(style.lineColor), titleColor(style.titleColor), fillColor(style.fillColor),
      selectedLineColor(style.selectedLineColor), selectedFillColor(style.selectedFillColor),
      selectedTitleColor(style.selectedTitleColor), fontp(style.titleFont) {
    circle->frame = CGRectMake(0, 0, frame.width(), frame.height());
    circle->path.addEllipseInRect(CGRectMake(0, 0, frame.width(), frame.height()));
    circle->strokeColor = lineColor;
    circle->lineWidth = 0.5;
    circle->fillColor = fillColor;
    layer().addSublayer(circle);
    tag = integerValue(number);
    setTitle(number, UIControlStateNormal);
    if (lineColor) setTitleColor(*lineColor, UIControlStateNormal);
    if (fontp) titleLabel()->font = *fontp;
}

void PasscodeCircularButton::setHighlighted(bool isHighlighted) {
    highlighted = isHighlighted;
    circle->strokeColor = isHighlighted ? selectedLineColor : lineColor;
    circle->fillColor = isHighlighted ? selectedFillColor : fillColor;
    titleLabel()->textColor = isHighlighted ? selectedTitleColor : titleColor;
}
