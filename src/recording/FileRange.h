#pragma once

#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads count bytes at offset of an open file (EINTR retried); fewer only where the file ends. Errors name
// the file by name.
Result<std::size_t> readFileRange(int descriptor, std::uint64_t offset, std::uint8_t* bytes,
                                  std::size_t count, const std::string& name);
