#pragma once

#include "platform/foundation/NSFormatter.h"
#include "platform/uikit/NSTextAlignment.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITextFieldDelegate.h"

#include <memory>
#include <optional>
#include <string>

enum class UIKeyboardType {
    defaultType,
    asciiCapable,
    numbersAndPunctuation,
    URL,
    numberPad,
    phonePad,
    emailAddress,
    decimalPad
};
enum class UITextFieldViewMode { never, whileEditing, unlessEditing, always };
enum class UITextBorderStyle { none, line, bezel, roundedRect };

// One line of editable text. Setting text by code sends nothing; typeText() is what a person typing
// does: begins editing, replaces the text, sends the editing-changed event. An edit the formatter refuses
// leaves the text as it was and sends nothing.
class UITextField : public UIControl {
  public:
    using UIControl::UIControl;

    std::string text;
    std::string placeholder;
    UIFont font = UIFont::systemFontOfSize(17);
    std::optional<UIColor> textColor;
    NSTextAlignment textAlignment = NSTextAlignment::natural;
    UIKeyboardType keyboardType = UIKeyboardType::defaultType;
    UITextFieldViewMode clearButtonMode = UITextFieldViewMode::never;
    UITextBorderStyle borderStyle = UITextBorderStyle::none;
    bool secureTextEntry = false;
    std::weak_ptr<UITextFieldDelegate> delegate;
    std::shared_ptr<NSFormatter> formatter;

    bool isFirstResponder() const { return editing_; }
    void becomeFirstResponder();
    void resignFirstResponder();
    void typeText(const std::string& newText);
    // The return key: asks the delegate, then ends editing.
    void pressReturn();

  private:
    bool editing_ = false;
};
