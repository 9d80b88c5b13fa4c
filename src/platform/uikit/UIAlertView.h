#pragma once

#include "platform/uikit/UIAlertViewDelegate.h"
#include "platform/uikit/UITextField.h"

#include <memory>
#include <string>
#include <vector>

enum class UIAlertViewStyle { defaultStyle, secureTextInput, plainTextInput, loginAndPasswordInput };

// The older alert: shown above every window with show(), closed by a button. Its delegate is held weakly.
// The application keeps the alert views on show (UIApplication::visibleAlertViews()) until one of its
// buttons is clicked: then it is taken off, and the delegate hears clickedButtonAtIndex and
// didDismissWithButtonIndex, in that order.
class UIAlertView : public std::enable_shared_from_this<UIAlertView> {
  public:
    UIAlertView(std::string title, std::string message, std::weak_ptr<UIAlertViewDelegate> delegate,
                const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

    std::string title;
    std::string message;
    std::weak_ptr<UIAlertViewDelegate> delegate;
    int tag = 0;
    UIAlertViewStyle alertViewStyle() const { return style_; }
    void setAlertViewStyle(UIAlertViewStyle style);

    int addButtonWithTitle(const std::string& title);
    const std::vector<std::string>& buttonTitles() const { return buttons_; }
    int cancelButtonIndex() const { return cancelButtonIndex_; }
    int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
    // The text fields of the input styles; none for the default style or past the last one.
    std::shared_ptr<UITextField> textFieldAtIndex(int index) const;

    void show();
    bool isVisible() const;
    void dismissWithClickedButtonIndex(int buttonIndex, bool animated);

  private:
    UIAlertViewStyle style_ = UIAlertViewStyle::defaultStyle;
    std::vector<std::string> buttons_;
    int cancelButtonIndex_ = -1;
    std::vector<std::shared_ptr<UITextField>> textFields_;
};
