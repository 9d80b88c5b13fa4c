#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A file opened for appending (created empty when missing); its earlier bytes are never touched.
class AppendingFile {
  public:
    static Result<AppendingFile> open(const std::string& path);

    // Writes all the bytes or fails (a full disk, a write that makes no progress).
    Result<void> append(const std::uint8_t* bytes, std::size_t count);

  private:
    explicit AppendingFile(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}
    FileDescriptor descriptor_;
};
