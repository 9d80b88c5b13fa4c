#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "recording/AppendingFile.h"
#include "recording/Mp3FileLayout.h"
#include "recording/Mp3FrameWalker.h"

#include <memory>
#include <optional>
#include <string>

// The file one recording segment writes its MP3 stream into: a new recording's (empty), or an existing MP3
// that the stream continues. Continuing, the stream must keep the file's format (streamFormat), follows the
// last whole frame (a cut-off one is cut away), and the ID3v1 tag stays at the end after every append;
// finish() makes the Info/Xing header state the longer stream. A file that cannot safely be continued is
// refused by open, with the reason (Mp3FileLayout).
//
// Protocol: open; append the encoder's bytes as they come; finish once. After a failed append the file is
// cut back to the end of its last whole frame (the tag after it) and further appends write nothing; finish
// still puts right what can be put right. One thread at a time.
class Mp3RecordingFile {
  public:
    static Result<std::unique_ptr<Mp3RecordingFile>> open(const std::string& path);

    // The first frame of sound of the file being continued; none for an empty file.
    const std::optional<Mp3FrameHeader>& streamFormat() const { return streamFormat_; }

    Result<void> append(const Data& bytes);
    Result<void> finish();

  private:
    Mp3RecordingFile(AppendingFile file, std::optional<Mp3FileLayout> layout);

    AppendingFile file_;
    std::optional<Mp3FileLayout> layout_;
    std::optional<Mp3FrameHeader> streamFormat_;
    std::uint64_t segmentStart_;
    Mp3FrameWalker walker_;
    // Of the music so far, while the header's own checksum was right to begin with.
    std::optional<std::uint16_t> musicChecksum_;
    bool failed_ = false;
};
