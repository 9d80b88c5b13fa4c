#pragma once

#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAlertViewDelegate.h"
#include "platform/uikit/UITextField.h"

#include <memory>

// The older browsers' new-folder question: an alert view titled "Add Folder" with a plain-text field (ASCII
// keyboard) for the name, "OK" (index 0) and "Cancel" (index 1).
struct FolderNamePrompt {
    std::shared_ptr<UIAlertView> alert;
    std::shared_ptr<UITextField> field;
};

// Shows the prompt, its field first responder.
FolderNamePrompt showFolderNamePrompt(const std::weak_ptr<UIAlertViewDelegate>& delegate);
