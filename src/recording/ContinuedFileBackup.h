#pragma once

#include "platform/foundation/Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What continuing a recording may change in its file, kept so that a cancelled continuation can put the
// earlier recording back byte for byte: its length, its Info/Xing frame (whose counts are rewritten), and
// everything from the end of its last whole frame on (a cut-off frame, the ID3v1 tag), which the further
// stream moves or replaces. Small: one frame and a tail of a few kilobytes at most.
//
// Protocol: take before the recording engine writes; restore at most once, after it has finished.
class ContinuedFileBackup {
  public:
    // Fails only when the file's length cannot be read; a file that is no MP3 keeps its length only (the
    // engine does not continue it).
    static Result<ContinuedFileBackup> take(const std::string& path);
    Result<void> restore() const;

  private:
    struct Piece {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> bytes;
    };

    std::string path_;
    std::uint64_t length_ = 0;
    std::vector<Piece> pieces_;
};
