#pragma once

#include <functional>
#include <vector>

// How long the work took, in seconds. The work returns whether it succeeded; a failure ends the benchmark
// (a line on stderr, exit status 1), since its figure would mean nothing.
double secondsTakenBy(const std::function<bool()>& work);

// The middle value (the upper one of the two middle values of an even count); values must not be empty.
double median(std::vector<double> values);
