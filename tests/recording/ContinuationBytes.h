#pragma once

#include "platform/foundation/Data.h"
#include "recording/ContinuedFileBackup.h"
#include "recording/Mp3RecordingFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The MP3 bytes LAME makes of seconds of a 440 Hz tone, flushed, for a stream that continues the file in
// its format (or for a new one); the test fails when the encoder cannot be made.
Data continuationBytes(const Mp3RecordingFile& file, double seconds = 1);

// Continue Rec as the recording screen reads the file: the layout from a true header, else by a walk, the
// backup, then the file opened for the first segment; with the bytes all that read from files. The test
// fails where a step does (file is then empty).
struct Continuation {
    std::optional<ContinuedFileBackup> backup;
    std::unique_ptr<Mp3RecordingFile> file;
    std::uint64_t bytesRead = 0;
};
Continuation continueAsTheScreenDoes(const std::string& path);
