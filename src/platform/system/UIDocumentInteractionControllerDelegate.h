#pragma once

#include "platform/uikit/UIViewController.h"

#include <memory>

class UIDocumentInteractionController;

// What an "Open In" controller may ask of the screen it was made for. Every requirement is optional.
class UIDocumentInteractionControllerDelegate {
  public:
    virtual ~UIDocumentInteractionControllerDelegate() = default;
    // The screen a preview of the document would be shown from; none: no preview.
    virtual std::shared_ptr<UIViewController>
    documentInteractionControllerViewControllerForPreview(UIDocumentInteractionController&) {
        return nullptr;
    }
};
