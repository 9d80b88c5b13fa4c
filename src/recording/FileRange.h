#pragma once

#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Reads count bytes at offset of an open file (EINTR retried); fewer only where the file ends. Errors name
// the file by name.
Result<std::size_t> readFileRange(int descriptor, std::uint64_t offset, std::uint8_t* bytes,
                                  std::size_t count, const std::string& name);

// Makes sure the file can reach `length` bytes before anything is written towards it, so a write that
// would run into a full disk, a quota or the process's file-size limit fails here, with the file untouched:
// the size limit is asked, and the disk space is set aside without changing the file's length (on a file
// system that cannot set it aside, only the limit is asked). With from, the room from there on is set aside
// also where the file is longer already (a hole in it is written into). Errors name the file by name.
Result<void> reserveFileRoom(int descriptor, std::uint64_t length, const std::string& name,
                             std::optional<std::uint64_t> from = std::nullopt);
