#pragma once

#include <functional>
#include <string>

// Our work on a recording against FFmpeg decoding it alone on one thread (`ffmpeg -threads 1 -i FILE -f
// null -`), both pinned to the same 8 cores and then to the same 2 (fewer when the machine has fewer),
// one run of each in turn, best of five. Ours runs in a child process of its own (its exit status 0 when
// it succeeded). Prints the figures and the goals: at most 0.3 x the peer's time on 8 cores, at most
// 0.6 x on 2, peak memory under the limit.
void compareWithSingleThreadDecode(const std::string& ourName, const std::string& recording,
                                   const std::function<int()>& ours, double memoryLimitMegabytes);
