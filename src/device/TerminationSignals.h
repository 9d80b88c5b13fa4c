#pragma once

#include <functional>

// Ctrl-C, SIGTERM and SIGHUP end the device as "quit" does, so what is being recorded is finished, not
// cut off: the handlers only write the signal's number to a pipe, and a thread of their own hands the
// first one to the main run loop, where onSignal runs. A second signal while the first is being handled
// ends the process at once, as the signal does by default (a user who presses Ctrl-C twice means it).
//
// Protocol: called once, on the main thread, before the main run loop runs.
void watchTerminationSignals(std::function<void(int signal)> onSignal);

// What a terminal program ending on a signal exits with, as shells expect: 128 + its number.
int exitStatusAfterSignal(int signal);
