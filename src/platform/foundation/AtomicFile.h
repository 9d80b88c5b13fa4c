#pragma once

#include "platform/foundation/Result.h"

#include <string>
#include <string_view>
#include <sys/types.h>

// Writes contents to path so that a reader sees either the old file or the whole new one: a temporary
// file beside it is written, flushed to disk and renamed over it. The file gets the given mode.
Result<void> writeFileAtomically(const std::string& path, std::string_view contents, mode_t mode = 0644);

// The whole file, or the error that kept it from being read.
Result<std::string> readWholeFile(const std::string& path);

// Renames a file that could not be read to "path.unreadable-TIMESTAMP" beside it, so that the next write
// does not replace what it held; the new path.
Result<std::string> moveAsideUnreadable(const std::string& path);
