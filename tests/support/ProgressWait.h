#pragma once

#include <cstddef>
#include <functional>
#include <gtest/gtest.h>

// Runs the main run loop until the predicate holds, for work made of many steps (a listing of many pages):
// the limit holds for each step, not for all of them, so the wait fails only when progress (a count that
// grows with each step, such as the requests a server has had) stays the same that long. A busy machine
// makes such work slower, never failed.
testing::AssertionResult runUntilWhileProgressing(const std::function<bool()>& predicate,
                                                  const std::function<std::size_t()>& progress,
                                                  double secondsPerStep = 20);
