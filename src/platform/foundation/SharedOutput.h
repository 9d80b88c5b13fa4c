#pragma once

#include <cstddef>
#include <string_view>

// Writes to an output the process shares with whoever started it: standard output or standard error, a
// pipe whose reader may stop reading, a terminal paused with Ctrl-S, a stalled ssh. While the process is not
// asked to end, a write waits for the output to take its text whole, however slowly it goes; once it is
// asked (TerminationRequest), a write the output does not take at once gives way: the rest of its text is
// dropped, and so is everything written to that output after it. Nothing waits in write(2) itself, so no
// signal has to cut a write short: a pipe or a terminal is written through a non-blocking open file of its
// own (the one shared with others keeps its flags), a socket with MSG_DONTWAIT, and every wait polls the
// output beside TerminationRequest::descriptor().
//
// From any thread; each call's text is written in order, but calls on several threads may interleave.
namespace SharedOutput {

struct Written {
    // The bytes of the text that were not written (all of them once the output has given way or failed).
    std::size_t dropped = 0;
    // The errno of a write that failed (EPIPE: the reader has gone); 0 when none did.
    int error = 0;
};

// descriptor: STDOUT_FILENO or STDERR_FILENO.
Written write(int descriptor, std::string_view text);

} // namespace SharedOutput
