#include "DecodeComparison.h"

#include "ChildProcessRun.h"
#include "Goal.h"
#include "PinnedCores.h"

#include <cstdio>

namespace {

constexpr int rounds = 5;

struct CoreGoal {
    std::size_t cores;
    double mostOfPeer;
};
constexpr CoreGoal coreGoals[] = {{8, 0.3}, {2, 0.6}};

std::string formatted(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

void compareWithSingleThreadDecode(const std::string& ourName, const std::string& recording,
                                   const std::function<int()>& ours, double memoryLimitMegabytes) {
    for (const CoreGoal& goal : coreGoals) {
        const PinnedCores pinned(goal.cores);
        const InterleavedRuns runs = bestOfInterleavedRounds(
            rounds, [&] { return runInChildProcess(ours); },
            [&] {
                return runCommand({"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-i",
                                   recording, "-f", "null", "-"},
                                  "/dev/null");
            });
        std::printf("pinned to %zu cores (%s), interleaved, best of %d:\n", pinned.count(),
                    pinned.list().c_str(), rounds);
        std::printf("%-44s %7.2f s %7.1f MB%s\n", ourName.c_str(), runs.ours.seconds, runs.ours.peakMegabytes,
                    runs.ours.succeeded ? "" : "   (failed)");
        reportAgainst("ffmpeg -threads 1 decode (-f null)", runs.ours, runs.peer);
        const std::string cores = std::to_string(pinned.count()) + " cores";
        reportGoal("at most " + formatted("%.1f", goal.mostOfPeer) + " x the decode's time on " + cores,
                   runs.ours.succeeded && runs.peer.succeeded &&
                       runs.ours.seconds <= goal.mostOfPeer * runs.peer.seconds);
        reportGoal("peak memory under " + formatted("%.0f", memoryLimitMegabytes) + " MB on " + cores,
                   runs.ours.succeeded && runs.ours.peakMegabytes < memoryLimitMegabytes);
    }
}
