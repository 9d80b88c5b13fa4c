#pragma once

#include "platform/foundation/Result.h"
#include "recording/IdentifiedFile.h"
#include "recording/Mp3FileLayout.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What continuing a recording may change in its file, kept so that a cancelled continuation can put the
// earlier recording back byte for byte: its length, its Info/Xing/VBRI frame (whose counts are rewritten),
// and everything from the end of its last whole frame on (a cut-off frame, the ID3v1 tag), which the
// further stream moves or replaces. Small: one frame and a tail of a few kilobytes at most; zeros that end
// the file (Mp3FileLayout::zerosAfterAudio) are kept as their length.
//
// The backup belongs to the file it was taken of, not to its path: it holds the file open, so that no other
// file can take its identity (device and inode), and puts back only that file. When the path has been
// deleted, or another file has taken its place, the restore writes nothing and says so.
//
// Protocol: take before the recording engine writes; restore at most once, after it has finished.
class ContinuedFileBackup {
  public:
    // Fails only when the file cannot be opened or its length cannot be read; a file that is no MP3 keeps
    // its length only (the engine does not continue it).
    static Result<ContinuedFileBackup> take(const std::string& path);
    // The same with the file's layout already read (read again when it no longer describes the file).
    static Result<ContinuedFileBackup> take(const std::string& path, const Mp3FileLayout& layout);
    // What became of the file, as a sentence for the console: put back, already as it was, deleted, or
    // replaced by another file (left alone). Fails, saying what is left, when it could not be put back.
    Result<std::string> restore() const;
    // The file backed up, known by what it is.
    const IdentifiedFile& file() const { return *file_; }
    // The layout of the file as it was taken, for the recording to continue it without reading it again;
    // none when it is no MP3 a stream can follow.
    const std::optional<Mp3FileLayout>& layout() const { return layout_; }

  private:
    static Result<ContinuedFileBackup> take(const std::string& path, const Mp3FileLayout* known);

    struct Piece {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> bytes;
    };

    // Shared by copies of the backup; closed with the last.
    std::optional<IdentifiedFile> file_;
    std::uint64_t length_ = 0;
    std::vector<Piece> pieces_;
    // Where the zeros after the audio begin, when the file ended in zeros: they come back as the length.
    std::optional<std::uint64_t> zerosFrom_;
    std::optional<Mp3FileLayout> layout_;
};
