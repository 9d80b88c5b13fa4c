#pragma once

#include <functional>
#include <string>

// Wall time and peak resident memory of work run in a child process, so each run's figures are its own.
struct Measurement {
    double seconds = 0;
    double peakMegabytes = 0;
    bool ok = false; // the work returned 0
};

Measurement measureInChild(const std::function<int()>& work);
// The best time and the highest peak memory of that many runs.
Measurement bestOfRounds(int rounds, const std::function<int()>& work);
// 0 when the shell command succeeds, 1 otherwise.
int runCommand(const std::string& command);
// One line: the peer's name, time and memory, and ours as ratios of the peer's.
void reportAgainst(const char* peerName, const Measurement& ours, const Measurement& peer);
