#pragma once

#include "platform/uikit/CGGeometry.h"

// The main screen: the size of the window the screens are laid out in (points) and its scale.
class UIScreen {
  public:
    static UIScreen& mainScreen();
    CGRect bounds() const { return bounds_; }
    CGFloat scale() const { return scale_; }
    void setBounds(CGRect bounds) { bounds_ = bounds; }

  private:
    CGRect bounds_ = CGRectMake(0, 0, 390, 844);
    CGFloat scale_ = 2;
};
