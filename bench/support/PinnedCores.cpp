#include "PinnedCores.h"

#include <cstdio>

PinnedCores::PinnedCores(std::size_t count) {
    CPU_ZERO(&before_);
    if (::sched_getaffinity(0, sizeof before_, &before_) != 0) {
        std::perror("sched_getaffinity");
        return;
    }
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int runStart = -1;
    int previous = -2;
    auto closeRun = [&] {
        if (runStart < 0) return;
        if (!list_.empty()) list_ += ",";
        list_ += std::to_string(runStart);
        if (previous > runStart) list_ += "-" + std::to_string(previous);
    };
    for (int core = 0; core < CPU_SETSIZE && count_ < count; ++core) {
        if (!CPU_ISSET(core, &before_)) continue;
        CPU_SET(core, &chosen);
        ++count_;
        if (core != previous + 1) {
            closeRun();
            runStart = core;
        }
        previous = core;
    }
    closeRun();
    if (::sched_setaffinity(0, sizeof chosen, &chosen) != 0) std::perror("sched_setaffinity");
}

PinnedCores::~PinnedCores() {
    ::sched_setaffinity(0, sizeof before_, &before_);
}
