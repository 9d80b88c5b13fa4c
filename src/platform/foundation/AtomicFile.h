#pragma once

#include "platform/foundation/PrivateModes.h"
#include "platform/foundation/Result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

// Writes contents to path so that a reader sees either the old file or the whole new one: a temporary
// file beside it is written, flushed to disk and renamed over it. The file gets the given mode.
Result<void> writeFileAtomically(const std::string& path, std::string_view contents,
                                 mode_t mode = privateFileMode);
// The same inside an open folder (directory: its descriptor, directoryPath: its path, for messages only),
// so a folder checked once cannot be swapped for another before the write.
Result<void> writeFileAtomicallyIn(int directory, const std::string& directoryPath, const std::string& name,
                                   std::string_view contents, mode_t mode);

enum class SymbolicLinks { follow, refuse };

// The whole of a regular file, or the error that kept it from being read: the error's code is ENOENT
// when there is no file. Opening never blocks: a FIFO or a device in the file's place is refused (EINVAL),
// as is a symbolic link when links are refused (ELOOP).
Result<std::string> readWholeFile(const std::string& path, SymbolicLinks links = SymbolicLinks::follow);
// The whole of an open file (path for messages only); refuses anything but a regular file. With a limit,
// a file longer than limit bytes is refused (EFBIG) without reading past it, whatever size it claims.
Result<std::string> readOpenFile(int file, const std::string& path,
                                 std::optional<std::size_t> limit = std::nullopt);

// Opens a file of the data folder for appending (a log): created 0600 when missing; an existing one is
// made readable by its owner alone. A symbolic link in its place is refused (ELOOP), as is anything but a
// regular file (EINVAL; a FIFO does not block the opening). The descriptor (close-on-exec), or -1 with
// errno set.
int openPrivateFileForAppending(const std::string& path);

// Renames a file that could not be read to "path.unreadable-TIMESTAMP" beside it, so that the next write
// does not replace what it held; the new path.
Result<std::string> moveAsideUnreadable(const std::string& path);
