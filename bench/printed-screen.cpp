// A printed screen while recording: on a one-hour recording continued and on a ten-hour one (the hour and
// nine continuations of it, each its own MP3 stream), against one on a new recording, each after some
// seconds recorded; medians of many prints. The screens differ in nothing else, so the ratio shows what the
// continued file's length adds to every screen.

#include "device/ScreenPrinter.h"
#include "device/TouchInput.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "recording/RecordingVC.h"
#include "shared/DocumentsLayout.h"
#include "support/Goal.h"
#include "support/OneHourRecording.h"
#include "support/TemporaryFolder.h"
#include "support/Timing.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int prints = 41;
constexpr double recordedSeconds = 3;

// The median seconds of a printed screen on a recording screen recording for a few seconds: a new recording
// without a path, else the path continued. Below 0 when recording did not begin.
double printedScreen(UINavigationController& navigation, const std::string& continued) {
    auto screen = std::dynamic_pointer_cast<RecordingVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("RecordingVC"));
    screen->isContRecord = !continued.empty();
    screen->contFileName = continued;
    screen->loadViewIfNeeded();
    navigation.pushViewController(screen, false);
    RunLoop::main().runPending();
    if (!RunLoop::main().runUntil([&] { return screen->recordingState != RecordingState::idle; }, 60) ||
        screen->recordingState != RecordingState::recording)
        return -1;
    const auto began = std::chrono::steady_clock::now();
    RunLoop::main().runUntil(
        [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >
                   recordedSeconds;
        },
        recordedSeconds + 5);
    TouchInput touches;
    ScreenPrinter printer(touches);
    std::vector<double> seconds;
    for (int print = 0; print < prints; ++print) {
        RunLoop::main().runPending();
        std::ostringstream text;
        const auto start = std::chrono::steady_clock::now();
        printer.print(text);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    screen->cancelRecording();
    RunLoop::main().runPending();
    navigation.popViewControllerAnimated(false);
    RunLoop::main().runPending();
    return median(seconds);
}

} // namespace

int main() {
    RunLoop::main();
    const TemporaryFolder folder;
    const std::string oneHour = makeOneHourRecordingIn(folder.path());
    if (oneHour.empty()) return 1;
    const std::string tenHours = makeTenHourRecordingFrom(oneHour);
    if (tenHours.empty()) return 1;
    // Where the new recording goes.
    std::filesystem::create_directories(documentsPath());
    const auto navigation = showRecordingNavigation();

    std::printf("printed-screen: a printed recording screen after %.0f s recorded, medians of %d; each\n"
                "  continuation against a new recording made just before it\n",
                recordedSeconds, prints);
    for (const auto& [length, path] : {std::pair{"one hour", oneHour}, std::pair{"ten hours", tenHours}}) {
        const double fresh = printedScreen(*navigation, "");
        const double continuing = printedScreen(*navigation, path);
        if (fresh < 0 || continuing < 0) {
            std::fprintf(stderr, "recording did not begin (%s)\n", length);
            return 1;
        }
        std::printf("  continuing %-10s %8.3f ms   new recording %8.3f ms   ratio %6.3f\n", length,
                    1000 * continuing, 1000 * fresh, continuing / fresh);
        reportGoal(std::string("a printed screen while continuing ") + length +
                       " within 1.5 x one on a new recording",
                   continuing <= 1.5 * fresh);
    }
    return 0;
}
