#pragma once

#include "platform/foundation/URL.h"

#include <optional>
#include <string>

// "00:42 sec", "01:15 min", "01:02:05 hr". A value that is not finite or does not fit 64 bits reads as 0.
std::string durationText(double seconds);
// "dd MMM,yy | hh:mm a" in the local time zone; nothing when there is no creation date.
std::optional<std::string> creationDateText(const URL& fileURL);
// "512.00 Bytes", "1.00 KB", "1.50 MB", "2.00 GB"; nothing when the size cannot be read.
std::optional<std::string> fileSizeText(const URL& fileURL);
