/*
 * Helpers for alert text fields: one sets up a field, the other reads the first field's text back.
 */
#include "shared/TextFieldExtensions.h"

void configure(UITextField& field, const std::string& placeholder, UIKeyboardType keyboardType,
               const std::optional<std::string>& text) {
    field.placeholder = placeholder;
    field.keyboardType = keyboardType;
    field.text = text.value_or("");
    field.clearButtonMode = UITextFieldViewMode::whileEditing;
}

void firstTextFieldText(const UIAlertController& alert,
                        const std::function<void(std::optional<std::string>)>& completion) {
    if (!completion) return;
    // Empty text is reported as none, the same as a missing field, so callers never receive ""; a
    // field holding only spaces is passed through unchanged.
    if (alert.textFields().empty() || alert.textFields().front()->text.empty()) {
        completion(std::nullopt);
        return;
    }
    completion(alert.textFields().front()->text);
}
