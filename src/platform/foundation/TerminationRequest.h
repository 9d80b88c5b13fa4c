#pragma once

#include <chrono>
#include <optional>
#include <string_view>

// The process has been asked to end (quit, a termination signal, its output gone). Every wait on a server
// asks abandonsWaitOnServer while it waits, so ending never waits on a server, whichever road started
// the wait (the main thread's synchronous FTP delete included).
namespace TerminationRequest {
// From any thread but a signal handler; stays set.
void request();
bool requested();
// A descriptor that turns readable (POLLIN) at the request and stays so: a wait on an input or an output
// polls it beside that descriptor, so the wait gives way to the ending. -1 when none could be made
// (requested() then tells alone).
int descriptor();
// True once the process is ending: the wait of `what` ("FTP delete", "HTTP GET ...") is then abandoned,
// with a console line saying so. For the waits' progress callbacks; cheap while nothing is asked.
bool abandonsWaitOnServer(std::string_view what);
// When the process was first asked to end; nothing while it has not been.
std::optional<std::chrono::steady_clock::time_point> requestedAt();
// Tests run many devices in one process: the next one starts unasked.
void withdrawForTesting();
} // namespace TerminationRequest
