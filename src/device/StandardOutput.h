#pragma once

#include <optional>
#include <ostream>
#include <string>

// Standard output as the device writes it, so that a write that fails is noticed with its reason (a full
// disk, a terminal gone) instead of being lost with a status of 0: written with write(2), at each line on a
// terminal and at each flush otherwise, as the C library buffers it. After the first failure nothing more
// is written and the stream fails.
//
// Main thread only.
std::ostream& standardOutput();

// After the last write: flushes, and returns what to tell on standard error when some output could not be
// written; none when all of it was, or when what failed is an output whose reader had gone (EPIPE, a pipe
// or socket closed by its reader), which ends the device as quit does.
std::optional<std::string> standardOutputFailure();
