#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"

#include <optional>

// One document of the iCloud container, as a fetch or a save hands it back.
struct ICloudDocument {
    URL fileURL;
    // When the container's copy was last written; none when the file system did not say.
    std::optional<Date> fileModificationDate;
};
