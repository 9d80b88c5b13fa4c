#pragma once

#include "platform/foundation/Result.h"

#include <string>
#include <sys/types.h>
#include <vector>

// The one way the device starts another program (the desktop's opener). The program is found on PATH and
// run without a shell; it gets /dev/null as its standard input, output and error and none of the device's
// other descriptors (those a library opened included), so it never holds the device's terminal, a pipe the
// device writes or a file the device reads. It starts with no signal blocked and with the signals the
// device ignores for itself (SIGPIPE, SIGXFSZ) at their defaults; one ignored when the device started stays
// ignored, as it does for the device. Nobody waits for it; it is reaped when it ends, whenever that is.
Result<pid_t> startProgram(const std::string& program, const std::vector<std::string>& arguments);
