#pragma once

#include "platform/foundation/URL.h"

#include <vector>

class UIDocumentPickerViewController;

// What a document picker tells the screen that presented it, on the main thread, after it has closed.
class UIDocumentPickerDelegate {
  public:
    virtual ~UIDocumentPickerDelegate() = default;
    // Import: the files the person chose. Export: where the files were written.
    virtual void documentPickerDidPickDocumentsAtURLs(UIDocumentPickerViewController& /*controller*/,
                                                      const std::vector<URL>& /*urls*/) {}
    virtual void documentPickerWasCancelled(UIDocumentPickerViewController& /*controller*/) {}
};
