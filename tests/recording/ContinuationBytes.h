#pragma once

#include "platform/foundation/Data.h"
#include "recording/Mp3RecordingFile.h"

// The MP3 bytes LAME makes of seconds of a 440 Hz tone, flushed, for a stream that continues the file in
// its format (or for a new one); the test fails when the encoder cannot be made.
Data continuationBytes(const Mp3RecordingFile& file, double seconds = 1);
