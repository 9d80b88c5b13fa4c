// Continue Rec on a one-hour recording and on a ten-hour one (the hour and nine continuations of it, each its
// own MP3 stream): from the choice to the recording screen shown, and on to recording under way (the file
// read off the main thread meanwhile), against `ffprobe` reading the same file's duration; one run of each
// in turn, medians of seven. Each round's continuation is cancelled, which puts
// the file back byte for byte. The recording is made by the recorder's own encoder with the first-launch
// settings (16 kHz, two channels, joint stereo, 160 kbit/s).

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "support/ContinueRec.h"
#include "support/Goal.h"
#include "support/OneHourRecording.h"
#include "support/ProcessMeasurements.h"
#include "support/TemporaryFolder.h"
#include "support/Timing.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int rounds = 7;

// Continues the recording seven times, each against ffprobe; false when a round fails.
bool measure(UINavigationController& navigation, const std::string& recording, const char* length,
             double recordingGoal) {
    std::vector<double> toScreen, toRecording, probe;
    for (int round = 0; round < rounds; ++round) {
        ContinueTimes times;
        if (!continueOnce(navigation, recording, times)) {
            std::fprintf(stderr, "the continuation did not begin\n");
            return false;
        }
        toScreen.push_back(times.toScreen);
        toRecording.push_back(times.toRecording);
        const CommandRun peer = runCommand(
            {"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", recording},
            "/dev/null");
        if (!peer.succeeded) {
            std::fprintf(stderr, "ffprobe failed\n");
            return false;
        }
        probe.push_back(peer.seconds);
    }
    const double screen = median(toScreen), began = median(toRecording), peer = median(probe);
    std::printf("continue-recording: %s recorded with the first-launch settings (%.1f MB), medians of %d\n",
                length, static_cast<double>(std::filesystem::file_size(recording)) / 1e6, rounds);
    std::printf("  %-36s %8.2f ms   ffprobe duration %8.2f ms   ratio %6.3f\n", "Continue Rec to the screen",
                1000 * screen, 1000 * peer, screen / peer);
    std::printf("  %-36s %8.2f ms   ffprobe duration %8.2f ms   ratio %6.3f\n", "Continue Rec to recording",
                1000 * began, 1000 * peer, began / peer);
    reportGoal(std::string("Continue Rec on ") + length +
                   " shows the recording screen within 0.5 x ffprobe reading the duration",
               screen <= 0.5 * peer);
    char goal[160];
    std::snprintf(goal, sizeof goal,
                  "Continue Rec on %s is recording within %.1f x ffprobe reading the duration", length,
                  recordingGoal);
    reportGoal(goal, began <= recordingGoal * peer);
    return true;
}

} // namespace

int main() {
    RunLoop::main();
    const TemporaryFolder folder;
    const std::string recording = makeOneHourRecordingIn(folder.path());
    if (recording.empty()) return 1;
    const std::string tenHours = makeTenHourRecordingFrom(recording);
    if (tenHours.empty()) return 1;
    const auto navigation = showRecordingNavigation();
    if (!measure(*navigation, recording, "one hour", 0.5)) return 1;
    if (!measure(*navigation, tenHours, "ten hours", 1.0)) return 1;
    return 0;
}
