#include "ChildProcessRun.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

CommandRun runInChildProcess(const std::function<int()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) _exit(work());
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return {};
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count(), static_cast<double>(usage.ru_maxrss) / 1024.0,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

namespace {

void keepBest(CommandRun& best, const CommandRun& one) {
    best.seconds = std::min(best.seconds, one.seconds);
    best.peakMegabytes = std::max(best.peakMegabytes, one.peakMegabytes);
    best.succeeded = best.succeeded && one.succeeded;
}

} // namespace

InterleavedRuns bestOfInterleavedRounds(int rounds, const std::function<CommandRun()>& ours,
                                        const std::function<CommandRun()>& peer) {
    InterleavedRuns best{{INFINITY, 0, true}, {INFINITY, 0, true}};
    for (int round = 0; round < rounds; ++round) {
        keepBest(best.ours, ours());
        keepBest(best.peer, peer());
    }
    return best;
}

void reportAgainst(const char* peerName, const CommandRun& ours, const CommandRun& peer) {
    std::printf("%-44s %7.2f s %7.1f MB   time x%.2f   memory x%.2f%s\n", peerName, peer.seconds,
                peer.peakMegabytes, ours.seconds / peer.seconds, ours.peakMegabytes / peer.peakMegabytes,
                peer.succeeded ? "" : "   (peer failed)");
}
