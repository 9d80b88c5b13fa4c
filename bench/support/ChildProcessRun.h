#pragma once

#include "ProcessMeasurements.h"

#include <functional>

// Our own side of a benchmark measured as a peer command is: the work runs in a child process of its
// own (fork), so its wall time and peak resident memory are its alone; it succeeded when it returned 0.
CommandRun runInChildProcess(const std::function<int()>& work);

// Ours and the peer's, each the best of that many rounds (the highest peak memory among them; succeeded
// when every run did), one run of each in turn, so a machine busier
// at one moment than another weighs on both alike.
struct InterleavedRuns {
    CommandRun ours;
    CommandRun peer;
};
InterleavedRuns bestOfInterleavedRounds(int rounds, const std::function<CommandRun()>& ours,
                                        const std::function<CommandRun()>& peer);

// One line: the peer's name, time and memory, and ours as ratios of the peer's.
void reportAgainst(const char* peerName, const CommandRun& ours, const CommandRun& peer);
