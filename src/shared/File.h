#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"
#include "platform/uikit/QLPreviewItem.h"

#include <cstdint>
#include <optional>
#include <string>

// One file or folder on disk, identified by its URL. It does not follow its file: after a rename or a
// move, url still names the old place. The attributes are read anew on every access.
class File : public QLPreviewItem {
  public:
    explicit File(URL url) : url(std::move(url)) {}

    URL url;

    std::string nameWithExtension() const { return url.lastPathComponent(); }
    std::string path() const { return url.path(); }
    // Absent when the attributes cannot be read or hold no creation date.
    std::optional<Date> creationDate() const;
    // 0 when the attributes cannot be read.
    std::int64_t fileSize() const;

    URL previewItemURL() const override { return url; }
};
