#include "support/ContinueRec.h"

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "recording/RecordingVC.h"

#include <chrono>

namespace {
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

bool continueOnce(UINavigationController& navigation, const std::string& path, ContinueTimes& times) {
    const auto start = std::chrono::steady_clock::now();
    auto screen = std::dynamic_pointer_cast<RecordingVC>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("RecordingVC"));
    screen->isContRecord = true;
    screen->contFileName = path;
    screen->loadViewIfNeeded();
    if (screen->recordingState == RecordingState::stopped) return false;
    navigation.pushViewController(screen, false);
    RunLoop::main().runPending();
    if (navigation.topViewController() != screen) return false;
    times.toScreen = secondsSince(start);
    if (!RunLoop::main().runUntil([&] { return screen->recordingState != RecordingState::idle; }, 600))
        return false;
    times.toRecording = secondsSince(start);
    const bool recording = screen->recordingState == RecordingState::recording;
    screen->cancelRecording();
    RunLoop::main().runPending();
    return recording;
}
