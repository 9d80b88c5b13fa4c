#include "recording/StoppedTime.h"
#include "recording/ProcessContinuations.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

// A tick or a pause of a recording's clock, with a continuation counted before it settles or not.
struct Settle {
    double lateness;
    bool continuedBefore;
    double leftOut; // what the clock leaves out then (less than 0: given back)
};

struct Case {
    std::string name;
    std::vector<Settle> settles;
    double stopped; // what stays out in the end (within the last tick's lateness)
};

// Each tick comes a millisecond late, as on any machine; the process stopped 6 s (Ctrl-Z, fg) makes one
// tick 6 s late, and its continuation is counted before that tick or after it.
TEST(StoppedTimeTest, TheStopIsLeftOutWhicheverThreadCountsTheContinuationFirst) {
    const Case cases[] = {
        {"counted before the late tick",
         {{0.001, false, 0.001}, {0.001, false, 0}, {6, true, 6 - 0.001}, {0.001, false, 0.001}},
         6},
        {"counted after the late tick",
         {{0.001, false, 0.001}, {0.001, false, 0}, {6, false, 6 - 0.001}, {0.001, true, 0.001}},
         6},
        {"counted after the late tick, at a pause on time",
         {{0.001, false, 0.001}, {6, false, 6 - 0.001}, {0, true, 0}},
         6},
        {"counted before the first tick", {{6, true, 6}, {0.001, false, 0.001}}, 6},
        {"only late, no stop: all given back",
         {{0.5, false, 0.5}, {0.001, false, 0.001 - 0.5}, {0, false, -0.001}},
         0},
    };
    processContinuations(); // counts from here on
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        StoppedTime stopped;
        stopped.begin();
        double total = 0;
        for (const Settle& settle : testCase.settles) {
            if (settle.continuedBefore) std::raise(SIGCONT); // its handler counts at once, on this thread
            const double leftOut = stopped.settle(settle.lateness);
            EXPECT_NEAR(leftOut, settle.leftOut, 1e-9);
            total += leftOut;
        }
        // In the end only the stop stays out.
        EXPECT_NEAR(total, testCase.stopped, 0.0011);
    }
}

} // namespace
