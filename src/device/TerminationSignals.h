#pragma once

#include <functional>
#include <optional>

// Ctrl-C, SIGTERM and SIGHUP end the device as "quit" does, so what is being recorded is finished, not
// cut off: the handlers only write the signal's number to a pipe, and a thread of their own asks the process
// to end (TerminationRequest, so no wait on a server holds the main thread) and hands the first signal to
// the main run loop, where onSignal runs. Signals that come together are one request to end: a terminal
// that hangs up sends its program two SIGHUPs about a millisecond apart (the shell passes one on, the kernel
// sends one as the session ends), and a kill may reach it twice. Only the person's second interrupt, a
// SIGINT at least secondInterruptAfter seconds after the first signal, ends the process at once, as the
// signal does by default (a user who presses Ctrl-C again means it); every other one is folded into the
// first. A signal ignored when the process started (`nohup`, a background job of a script) stays ignored.
//
// Protocol: called once, on the main thread, before the main run loop runs.
void watchTerminationSignals(std::function<void(int signal)> onSignal);

inline constexpr double secondInterruptAfter = 0.5;

// The first of those signals received, from the moment its handler ran, whether or not onSignal has run
// since: a run that ended first another way (the input that a Ctrl-C to the whole group ended too) still
// ends as the signal does.
std::optional<int> receivedTerminationSignal();

// An output whose reader has gone (a pipe whose other end closed: `quorvane | grep -m1 -q Pause`, a socket
// whose peer closed) ends the device as "quit" does, never by SIGPIPE: writes to it fail quietly (SIGPIPE is
// ignored), a thread of its own notices the loss, asks the process to end (TerminationRequest) and runs
// onClosed on the main run loop. A terminal's hang-up is left to its SIGHUP.
//
// Protocol: called once, on the main thread, before the main run loop runs.
void watchOutputClosed(int descriptor, std::function<void()> onClosed);

// True when descriptor is a terminal that has hung up: its input then ends (as Ctrl-D does) a moment before
// its SIGHUP comes, and the device's end is the hang-up's.
bool terminalHungUp(int descriptor);

// What a terminal program ending on a signal exits with, as shells expect: 128 + its number.
int exitStatusAfterSignal(int signal);
