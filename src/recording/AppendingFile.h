#pragma once

#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file that grows at its end, and may keep a trailer (a tag) behind what it
// gains: every append writes the new bytes where the trailer stood with the trailer after them, in one
// call, so the trailer is the last thing in the file whenever a call has returned. Bytes before the end
// are touched only by writeAt.
//
// Nothing is ever cut before what must follow it is written: the room an append needs is set aside first
// (reserveFileRoom), and an append that fails all the same puts back the bytes it overwrote and the file's
// length, so a failed append leaves the file byte for byte as it was.
//
// Protocol: open; setTrailer when the file's last bytes are a trailer, and setEnd when appends are to
// replace bytes before it (a cut-off frame): both only say where things are, and the file stays as it is
// until the next append; then append, reserve and writeAt in any order; synchronize last. Errors name the
// file, not its folder.
class AppendingFile {
  public:
    // The regular file at path itself: a link there is refused (ELOOP), and nothing is created.
    static Result<AppendingFile> open(const std::string& path);
    // Writes through a descriptor opened for writing (a file not yet in its folder); errors say name.
    static Result<AppendingFile> adopt(FileDescriptor descriptor, const std::string& name);

    // Where the next append goes: the length of the file without its trailer (and without what setEnd
    // gave up).
    std::uint64_t end() const { return end_; }
    // The file's last trailer.size() bytes are this trailer; appends go before it.
    void setTrailer(std::vector<std::uint8_t> trailer);
    // Appends go from `end` on, where the file holds these bytes (a cut-off frame), then that many zeros,
    // up to its trailer: the next append replaces them, and they stay until then.
    void setEnd(std::uint64_t end, std::vector<std::uint8_t> bytesBeforeTrailer,
                std::uint64_t zerosAfter = 0);
    // Whether an append of count bytes has room, setting it aside; nothing is written.
    Result<void> reserve(std::size_t count);
    // Writes all the bytes, then the trailer, or fails (a full disk, a write that makes no progress) with
    // the file as it was before the call, and end() where it was.
    Result<void> append(const std::uint8_t* bytes, std::size_t count);
    // Overwrites bytes before the end.
    Result<void> writeAt(std::uint64_t offset, const std::vector<std::uint8_t>& bytes);
    // Puts everything written so far on the disk (fsync), so a power loss afterwards loses none of it.
    Result<void> synchronize();
    // The descriptor written through, owned by this object.
    int descriptor() const { return descriptor_.get(); }

  private:
    AppendingFile(FileDescriptor descriptor, std::string name, std::uint64_t length)
        : descriptor_(std::move(descriptor)), name_(std::move(name)), end_(length), length_(length) {}
    Result<void> writeWhole(std::uint64_t offset, const std::uint8_t* first, std::size_t firstCount,
                            const std::uint8_t* second, std::size_t secondCount, std::uint64_t* written);
    Result<void> shortenTo(std::uint64_t length);

    FileDescriptor descriptor_;
    std::string name_;
    std::uint64_t end_;
    // The file's length as this object left it.
    std::uint64_t length_;
    std::vector<std::uint8_t> trailer_;
    // The file's bytes from end_ to length_, to be put back when an append fails: tail_, then zerosAfter_
    // zeros, then the trailer.
    std::vector<std::uint8_t> tail_;
    std::uint64_t zerosAfter_ = 0;
};
