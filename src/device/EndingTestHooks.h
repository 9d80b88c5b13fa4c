#pragma once

#include <cstddef>
#include <optional>

// Hooks a test sets in the environment to force the worst order of the device's end; unset, they do
// nothing.
//
// QUORVANE_TEST_HOLD_EXIT: the process's end is held once main has returned and what it made is gone (the
// statics too), until the readers a run left blocked have ended and the global queues are idle (30 s at
// most each), after "quorvane: test: exit held" on standard error: a line or the end of the input that the
// test then gives an abandoned reader, and the pool's work, meet whatever the end left.
//
// QUORVANE_TEST_HOLD_SIGNAL_TASK: a termination signal's task on the main run loop only says
// "quorvane: test: signal N held" on standard error, so the run ends another way (the input's end) first.
//
// QUORVANE_TEST_INPUT_FAILS_AFTER=BYTES: the input (standard input or the script) gives that many bytes, and
// its next read fails with EIO, as a disk failing midway does.

// Called first in main, so that every static made after it is gone before the hold.
void holdExitForTestIfAsked();

// True when the signal's task is held (and said so).
bool signalTaskHeldForTest(int signal);

// The bytes after which the input fails; none unless asked.
std::optional<std::size_t> inputFailsAfterForTest();
