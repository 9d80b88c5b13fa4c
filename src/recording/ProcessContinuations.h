#pragma once

#include <cstdint>

// How often the process has been continued after being stopped (SIGCONT: Ctrl-Z then fg, kill -STOP then
// -CONT), counted from the first call on, which begins the count. The system's clocks go on while a process
// is stopped; this tells a reader of them that time passed in which the process did nothing. Any thread.
std::uint64_t processContinuations();
