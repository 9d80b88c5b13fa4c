#pragma once

#include <cstdint>

// What ends an exchange that still moves, but too slowly to be of use: an answer (nothing read from or
// written to a file) that is not complete within answerSeconds of its start, a file transfer that moves
// fewer than transferMinimumBytes (sent and received together) within a window of transferWindowSeconds,
// and an answer whose header fields have not ended within answerSeconds of its status line (however often
// a header line arrives). All end as URLErrorCode::timedOut, besides the request's own idle time-out, which
// alone governs the wait for an answer to begin once a file's whole body is out. Process-wide; the HTTP core
// and the FTP kit read the limits when an exchange starts, so a change holds for exchanges started later.
//
// Threads: current() and setCurrent() from any thread.
struct HTTPStallLimits {
    double answerSeconds = 60;
    double transferWindowSeconds = 60;
    std::int64_t transferMinimumBytes = 1024;

    static HTTPStallLimits current();
    // Returns the limits it replaces (tests lower them and put them back).
    static HTTPStallLimits setCurrent(HTTPStallLimits limits);
};
