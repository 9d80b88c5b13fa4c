#include "shared/FolderNamePrompt.h"

#include <string>
#include <vector>

// Builds and shows the prompt, then focuses its field. It returns both so the caller can read the
// typed name when the delegate hears back.
FolderNamePrompt showFolderNamePrompt(const std::weak_ptr<UIAlertViewDelegate>& delegate) {
    auto alert =
        std::make_shared<UIAlertView>("Add Folder", "", delegate, "OK", std::vector<std::string>{"Cancel"});
    alert->setAlertViewStyle(UIAlertViewStyle::plainTextInput);
    auto field = alert->textFieldAtIndex(0);
    field->keyboardType = UIKeyboardType::asciiCapable;
    alert->show();
    field->becomeFirstResponder();
    return {alert, field};
}
