#pragma once

class UIAlertView;

// What the older alert view tells its delegate. alertView:clickedButtonAtIndex: is
// clickedButtonAtIndex(alertView, index); the index counts the cancel button first (when there is one),
// then the other buttons in order.
class UIAlertViewDelegate {
  public:
    virtual ~UIAlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(UIAlertView&, int /*buttonIndex*/) {}
    virtual void didDismissWithButtonIndex(UIAlertView&, int /*buttonIndex*/) {}
};
