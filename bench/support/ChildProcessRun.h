#pragma once

#include "ProcessMeasurements.h"

#include <functional>

// Our own side of a benchmark measured as a peer command is: the work runs in a child process of its
// own (fork), so its wall time and peak resident memory are its alone; it succeeded when it returned 0.
CommandRun runInChildProcess(const std::function<int()>& work);

// The best time of that many runs, with the highest peak memory among them; succeeded when every run did.
CommandRun bestOfRounds(int rounds, const std::function<CommandRun()>& run);

// One line: the peer's name, time and memory, and ours as ratios of the peer's.
void reportAgainst(const char* peerName, const CommandRun& ours, const CommandRun& peer);
