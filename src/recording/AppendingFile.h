#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file that grows at its end (created empty when missing), and may keep a trailer (a tag) behind what it
// gains: every append writes the new bytes where the trailer stood with the trailer after them, in one
// call, so the trailer is the last thing in the file whenever a call has returned. Bytes before the end
// are touched only by writeAt.
//
// Protocol: open; setTrailer when the file's last bytes are a trailer (they stay where they are until the
// next append or cutBackTo); append, writeAt, cutBackTo in any order; synchronize last. Errors name the file,
// not its folder.
class AppendingFile {
  public:
    static Result<AppendingFile> open(const std::string& path);
    // Writes through a descriptor opened for writing (a file not yet in its folder); errors say name.
    static Result<AppendingFile> adopt(FileDescriptor descriptor, const std::string& name);

    // Where the next append goes: the length of the file without its trailer.
    std::uint64_t end() const { return end_; }
    // The file's last trailer.size() bytes are this trailer; appends go before it.
    void setTrailer(std::vector<std::uint8_t> trailer);
    // Writes all the bytes, then the trailer, or fails (a full disk, a write that makes no progress); after
    // a failure the file may hold part of them, and end() is still where they began.
    Result<void> append(const std::uint8_t* bytes, std::size_t count);
    // Overwrites bytes before the end.
    Result<void> writeAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
    // Cuts the file to end bytes, followed by the trailer.
    Result<void> cutBackTo(std::uint64_t end);
    // Puts everything written so far on the disk (fsync), so a power loss afterwards loses none of it.
    Result<void> synchronize();

  private:
    AppendingFile(FileDescriptor descriptor, std::string name, std::uint64_t end)
        : descriptor_(std::move(descriptor)), name_(std::move(name)), end_(end) {}
    Result<void> writeWhole(std::uint64_t offset, const std::uint8_t* first, std::size_t firstCount,
                            const std::uint8_t* second, std::size_t secondCount);

    FileDescriptor descriptor_;
    std::string name_;
    std::uint64_t end_;
    std::vector<std::uint8_t> trailer_;
};
