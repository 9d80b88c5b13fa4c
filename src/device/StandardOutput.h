#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

// Standard output as the device writes it, so that a write that fails is noticed with its reason (a full
// disk, a terminal gone) instead of being lost with a status of 0: written through SharedOutput, at each
// line on a terminal and at each flush otherwise, as the C library buffers it. An output that stalls (a
// reader that stopped reading, a terminal paused with Ctrl-S) holds the device only until it is asked to
// end: the text it does not take then is dropped (SharedOutput). After the first failure nothing more is
// written and the stream fails.
//
// Main thread only.
std::ostream& standardOutput();

// After the last write: flushes, and returns what to tell on standard error when some output could not be
// written (a write that failed, or text dropped as the device ended); none when all of it was, or when what
// failed is an output whose reader had gone (EPIPE, a pipe or socket closed by its reader), which ends the
// device as quit does.
std::optional<std::string> standardOutputFailure();

// Writes text to standard error through SharedOutput: never held by a stalled output once the device is
// asked to end. From any thread.
void tellOnStandardError(std::string_view text);
