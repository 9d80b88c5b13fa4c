#pragma once

#include "platform/foundation/URL.h"

// Something a preview controller can show: it names the file to preview.
class QLPreviewItem {
  public:
    virtual ~QLPreviewItem() = default;
    virtual URL previewItemURL() const = 0;
};
