#include "common/ChildMeasurement.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

Measurement measureInChild(const std::function<int()>& work) {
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

Measurement bestOfRounds(int rounds, const std::function<int()>& work) {
    Measurement best{INFINITY, 0, true};
    for (int round = 0; round < rounds; ++round) {
        const Measurement run = measureInChild(work);
        best.seconds = std::min(best.seconds, run.seconds);
        best.peakMegabytes = std::max(best.peakMegabytes, run.peakMegabytes);
        best.ok = best.ok && run.ok;
    }
    return best;
}

int runCommand(const std::string& command) {
    return std::system(command.c_str()) == 0 ? 0 : 1;
}

void reportAgainst(const char* peerName, const Measurement& ours, const Measurement& peer) {
    std::printf("%-44s %7.2f s %7.1f MB   time x%.2f   memory x%.2f%s\n", peerName, peer.seconds,
                peer.peakMegabytes, ours.seconds / peer.seconds, ours.peakMegabytes / peer.peakMegabytes,
                peer.ok ? "" : "   (peer failed)");
}
