#include "shared/File.h"

#include "platform/foundation/NSFileManager.h"

// Each call reads the attributes again. An unreadable file gives no creation date, and its size
// reads as 0.
std::optional<Date> File::creationDate() const {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path());
    if (!attributes) return std::nullopt;
    return attributes->creationDate;
}

std::int64_t File::fileSize() const {
    auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path());
    if (!attributes) return 0;
    return attributes->size.value_or(0);
}
