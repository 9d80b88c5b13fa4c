#pragma once

class UITextField;

// What a text field tells the object that looks after it. Every method has a default.
class UITextFieldDelegate {
  public:
    virtual ~UITextFieldDelegate() = default;
    virtual void textFieldDidBeginEditing(UITextField&) {}
    virtual void textFieldDidEndEditing(UITextField&) {}
    // Return key: true lets the field do its default (end editing).
    virtual bool textFieldShouldReturn(UITextField&) { return true; }
};
