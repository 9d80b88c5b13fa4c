#pragma once

#include <string>

// Prints one goal of a benchmark and whether this run met it: "goal: TEXT: met" or "goal: TEXT: MISSED".
// scripts/bench gathers the MISSED lines of every benchmark. Returns met.
bool reportGoal(const std::string& goal, bool met);
