#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <string>
#include <sys/types.h>

// Opens a regular file without ever waiting: a FIFO, a device or a socket in its place is refused (EINVAL,
// "NAME is not a regular file") instead of blocking until someone opens the other end. flags and mode are
// open(2)'s; the descriptor comes back in blocking mode. Errors name the file, not its folder.
Result<FileDescriptor> openRegularFile(const std::string& path, int flags, mode_t mode = 0);
