#pragma once

#include <string>
#include <vector>

// What running a peer command cost, measured for that process alone (its memory sampled every 2 ms).
struct CommandRun {
    double seconds = 0;
    double peakMegabytes = 0;
    bool succeeded = false;
};

// Runs the command (found on PATH, arguments as given, no shell), its output to outputPath, and waits.
CommandRun runCommand(const std::vector<std::string>& arguments, const std::string& outputPath);

// The most memory this process has held (resident set) so far.
double peakMegabytesOfThisProcess();
