#include "Goal.h"

#include <cstdio>

bool reportGoal(const std::string& goal, bool met) {
    std::printf("goal: %s: %s\n", goal.c_str(), met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}
