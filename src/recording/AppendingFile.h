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
    // Puts everything written so far on the disk (fsync), so a power loss afterwards loses none of it.
    Result<void> synchronize();

  private:
    AppendingFile(FileDescriptor descriptor, std::string path)
        : descriptor_(std::move(descriptor)), path_(std::move(path)) {}
    FileDescriptor descriptor_;
    std::string path_;
};
