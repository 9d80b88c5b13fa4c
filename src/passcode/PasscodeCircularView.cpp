#include "passcode/PasscodeCircularView.h"

PasscodeCircularView::PasscodeCircularView(CGRect frame, UIColor lineColor, UIColor fillColor)
    : UIView(frame), circle(std::make_shared<CAShapeLayer>()), lineColor(std::move(lineColor)),
      fillColor(std::move(fillColor)) {
    circle->frame = CGRectMake(0, 0, frame.width(), frame.height());
    circle->path.addEllipseInRect(CGRectMake(0, 0, frame.width(), frame.height()));
    circle->strokeColor = this->lineColor;
    circle->lineWidth = 0.5;
    circle->fillColor = UIColor::clearColor();
    layer().addSublayer(circle);
}

void PasscodeCircularView::fill() {
    filled_ = true;
    circle->fillColor = fillColor;
}

void PasscodeCircularView::clear() {
    filled_ = false;
    circle->fillColor = UIColor::clearColor();
}
