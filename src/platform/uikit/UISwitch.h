#pragma once

#include "platform/uikit/UIControl.h"

// An on/off switch. A person's toggle is setOn() followed by the value-changed event; setOn() alone
// sends nothing.
class UISwitch : public UIControl {
  public:
    using UIControl::UIControl;
    bool isOn() const { return on_; }
    void setOn(bool on, bool /*animated*/ = false) { on_ = on; }
    std::optional<UIColor> onTintColor;

  private:
    bool on_ = false;
};
