#pragma once

#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UITextField.h"

#include <functional>
#include <optional>
#include <string>

// Placeholder, keyboard and text (none when absent); the clear button shows while editing.
void configure(UITextField& field, const std::string& placeholder, UIKeyboardType keyboardType,
               const std::optional<std::string>& text);

// The completion hears the text of the alert's first text field; nothing (none) when there is no field
// or the field holds no text.
void firstTextFieldText(const UIAlertController& alert,
                        const std::function<void(std::optional<std::string>)>& completion);
