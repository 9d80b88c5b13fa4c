#include "recording/LiveWaveformLevel.h"

#include <gtest/gtest.h>

namespace {

TEST(LiveWaveformLevelTest, TheValueFollowsTheLevelAgainstTheRunningPeak) {
    struct Case {
        float power;
        CGFloat runningPeak;
        float value;
        CGFloat newPeak;
    };
    for (const auto& entry : {
             Case{0.5f, 0.1, 0.98f, 0.5},           // a new running peak
             Case{0.25f, 0.5 / 0.995, 0.863f, 0.5}, // half the peak
             Case{0.001f, 1 / 0.995, 0.306f, 1.0},  // a thousandth of it
             Case{2.0f, 0.5, 0.98f, 1.0},           // held to full scale
             Case{-160.0f, 0.001, 0.98f, 0.001},    // nothing captured, the peak at the floor
             Case{-160.0f, 0.5, 0.340f, 0.4975},    // nothing captured under a high peak
         }) {
        const auto next = nextLiveWaveformLevel(entry.power, entry.runningPeak);
        EXPECT_NEAR(next.value, entry.value, 1e-3) << entry.power << " against " << entry.runningPeak;
        EXPECT_NEAR(next.runningPeak, entry.newPeak, 1e-9) << entry.power << " against " << entry.runningPeak;
    }
}

TEST(LiveWaveformLevelTest, TheRunningPeakSinksToTheFloorInAboutTwelveSeconds) {
    CGFloat peak = 1;
    int ticks = 0;
    while (peak > 0.001 + 1e-12) {
        peak = nextLiveWaveformLevel(-160.0f, peak).runningPeak;
        ++ticks;
    }
    EXPECT_NEAR(ticks * 0.009, 12.4, 0.2);
}

} // namespace
