#include "platform/system/UIActivityViewController.h"

#include "platform/uikit/ApplicationOpener.h"
#include "platform/uikit/UIAlertAction.h"

namespace {

std::string listOf(const std::vector<URL>& items) {
    std::string text;
    for (const auto& item : items)
        text += (text.empty() ? "" : "\n") + (item.isFileURL() ? item.path() : item.absoluteString());
    return text;
}

} // namespace

UIActivityViewController::UIActivityViewController(std::vector<URL> activityItems)
    : UIAlertController("Share", listOf(activityItems), UIAlertControllerStyle::actionSheet),
      items_(std::move(activityItems)) {
    for (const auto& item : items_) {
        const std::string address = item.isFileURL() ? item.path() : item.absoluteString();
        const std::string title = items_.size() == 1 ? "Open" : "Open " + item.lastPathComponent();
        addAction(
            UIAlertAction::actionWithTitle(title, UIAlertActionStyle::defaultStyle,
                                           [address](UIAlertAction&) { ApplicationOpener::open(address); }));
    }
    addAction(UIAlertAction::actionWithTitle("Cancel", UIAlertActionStyle::cancel));
}
