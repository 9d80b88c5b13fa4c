#pragma once

#include "platform/foundation/URL.h"
#include "platform/uikit/UIAlertController.h"

#include <memory>
#include <vector>

// The share sheet, on a terminal: a sheet that lists the shared items' paths and offers to open each one
// through the application opener, or to cancel. Presented like any controller (a popover on a tablet).
class UIActivityViewController : public UIAlertController {
  public:
    explicit UIActivityViewController(std::vector<URL> activityItems);
    static std::shared_ptr<UIActivityViewController> initWithActivityItems(std::vector<URL> activityItems) {
        return std::make_shared<UIActivityViewController>(std::move(activityItems));
    }

    const std::vector<URL>& activityItems() const { return items_; }

  private:
    std::vector<URL> items_;
};
