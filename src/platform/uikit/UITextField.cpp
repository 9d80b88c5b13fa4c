#include "platform/uikit/UITextField.h"

void UITextField::becomeFirstResponder() {
    if (editing_) return;
    editing_ = true;
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    if (auto watcher = delegate.lock()) watcher->textFieldDidBeginEditing(*this);
}

void UITextField::resignFirstResponder() {
    if (!editing_) return;
    editing_ = false;
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    if (auto watcher = delegate.lock()) watcher->textFieldDidEndEditing(*this);
}

void UITextField::typeText(const std::string& newText) {
    becomeFirstResponder();
    if (formatter && !formatter->isPartialStringValid(newText)) return;
    text = newText;
    sendActionsForControlEvents(UIControlEventEditingChanged);
}

void UITextField::pressReturn() {
    auto watcher = delegate.lock();
    if (watcher && !watcher->textFieldShouldReturn(*this)) return;
    sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
    resignFirstResponder();
}
