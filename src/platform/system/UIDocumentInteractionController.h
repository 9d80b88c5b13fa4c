#pragma once

#include "platform/foundation/URL.h"
#include "platform/system/UIDocumentInteractionControllerDelegate.h"
#include "platform/uikit/CGGeometry.h"

#include <memory>

class UIView;
class UIAlertController;

// "Open In" for one file, on a terminal: its options menu is a sheet that shows the file's path and offers
// to open it through the application opener. Main thread only.
class UIDocumentInteractionController {
  public:
    explicit UIDocumentInteractionController(URL url) : URL_(std::move(url)) {}
    static std::shared_ptr<UIDocumentInteractionController> interactionControllerWithURL(const URL& url) {
        return std::make_shared<UIDocumentInteractionController>(url);
    }

    const URL& url() const { return URL_; }
    // The screen the controller was made for; held weakly.
    std::weak_ptr<UIDocumentInteractionControllerDelegate> delegate;

    // Presents the menu over the screen that shows the view (the top-most presented screen of the view's
    // window). False, with nothing shown, when the view is in no window.
    bool presentOptionsMenuFromRect(CGRect rect, const std::shared_ptr<UIView>& view, bool animated);
    // The menu last presented; none before.
    std::shared_ptr<UIAlertController> optionsMenu() const { return menu_.lock(); }

  private:
    URL URL_;
    std::weak_ptr<UIAlertController> menu_;
};
