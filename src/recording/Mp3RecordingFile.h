#pragma once

#include "platform/foundation/Data.h"
#include "platform/foundation/Result.h"
#include "recording/AppendingFile.h"
#include "recording/IdentifiedFile.h"
#include "recording/Mp3FileLayout.h"
#include "recording/Mp3FrameWalker.h"
#include "recording/UnlistedFile.h"

#include <memory>
#include <optional>
#include <string>

// The file one recording segment writes its MP3 stream into: a new recording's (empty), or an existing MP3
// that the stream continues. Continuing, the stream must keep the file's format (streamFormat, and its
// average bit rate when that varies), follows the last whole frame (a cut-off one is cut away), and the tags
// at the end stay at the end after every append. A file that cannot safely be continued is refused by open,
// with the reason (Mp3FileLayout).
//
// The file is true whenever a write has returned, so a recording killed at any moment leaves a readable
// file: only whole frames are written, each batch in one call (the part of a frame the encoder has handed
// out waits for the rest), and a header that states counts (Mp3InfoTag: Info, Xing, VBRI) is left silent
// (it states nothing) from the first new frame until finish() makes it state the longer stream. A segment
// that writes no frame leaves the file as open found it, byte for byte, also when the disk is full: open
// changes nothing, and the header is silenced only once the first frame has room.
//
// A new recording's file (create) is written unlisted (UnlistedFile) until it holds
// fewestFramesNamed whole frames, and then takes its name, or the first free "stem_1.ext", ... beside it,
// never replacing a file: no listing shows a recording that checkers and decoders reject for too few frames
// (mp3val wants ten, FFmpeg refuses one), a kill before then leaves nothing named, and a new recording that
// ends with fewer leaves nothing at all (wroteFrames() false).
//
// Protocol: create or open; append the encoder's bytes as they come; finish once. A failed append leaves the
// file as it was before it (AppendingFile) and further appends write nothing; finish still puts right what
// can be put right. One thread at a time.
class Mp3RecordingFile {
  public:
    static constexpr std::uint64_t fewestFramesNamed = 10;

    // A new recording's file, to take the name path, or a free one beside it, once it has frames enough;
    // whatever stands at path meanwhile is left as it is.
    static Result<std::unique_ptr<Mp3RecordingFile>> create(const std::string& path);
    // Continues the regular file at path: never one reached through a link, never one made there
    // (AppendingFile). With known, a layout of the file read before (ContinuedFileBackup), the file is read
    // again only when that no longer describes it.
    static Result<std::unique_ptr<Mp3RecordingFile>> open(const std::string& path,
                                                          const Mp3FileLayout* known = nullptr);

    // Where the file is; none while a new recording's file has no name yet.
    const std::optional<std::string>& path() const { return path_; }

    // The first frame of sound of the file being continued; none for an empty file.
    const std::optional<Mp3FrameHeader>& streamFormat() const { return streamFormat_; }
    // kbit/s over the continued file's frames of sound, when their bit rates vary.
    std::optional<double> averageBitRate() const { return layout_ ? layout_->averageBitRate : std::nullopt; }
    // Whether this segment has put any frame into the file (a new recording's only once it has its name).
    bool wroteFrames() const { return writtenEnd_ > 0 && path_; }
    // The descriptor written through (of the unlisted file until it has its name).
    int descriptor() const { return file_.descriptor(); }
    // The file written, known by what it is, once it has its path.
    Result<IdentifiedFile> identify() const;

    Result<void> append(const Data& bytes);
    Result<void> finish();

  private:
    Mp3RecordingFile(AppendingFile file, std::optional<Mp3FileLayout> layout);

    AppendingFile file_;
    std::optional<std::string> path_;
    // A new recording's file until its first frames are in, and the name it is to take.
    std::optional<UnlistedFile> unlisted_;
    std::string wantedPath_;
    std::optional<Mp3FileLayout> layout_;
    std::optional<Mp3FrameHeader> streamFormat_;
    std::uint64_t segmentStart_;
    Mp3FrameWalker walker_;
    // What the encoder handed out past the last whole frame.
    Data pending_;
    // Of this segment's stream: bytes and frames on the disk.
    std::uint64_t writtenEnd_ = 0;
    std::uint64_t writtenFrames_ = 0;
    // Of the music so far, while the header's own checksum was right to begin with.
    std::optional<std::uint16_t> musicChecksum_;
    bool headerSilent_ = false;
    bool failed_ = false;
};
