// Opening a one-hour recording in the player screen until its first waveform image shows, against decoding
// the same recording alone with FFmpeg on one thread, both pinned to the same cores (8, then 2). The screen
// is the storyboard's own, loaded as the home list opens it: the player is made (the file opened, its
// length measured) and starts playing on the null output while the waveform is analysed off the main
// thread, one value per pixel column; the clock stops when the image lands on the main queue. The
// recording is made by the recorder's own encoder with the first-launch settings. Each run is a child
// process; the player's console lines are left out of what it prints.

#include "platform/audio/AudioOutputFactories.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIStoryboard.h"
#include "player/PlayerScene.h"
#include "player/PlayerViewController.h"
#include "support/DecodeComparison.h"
#include "support/OneHourRecording.h"
#include "support/TemporaryFolder.h"

#include <cstdio>
#include <string>

namespace {

int openUntilTheWaveformShows(const std::string& path) {
    setConsoleSink([](std::string_view) {});
    auto player = std::dynamic_pointer_cast<PlayerViewController>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier(
            "PlayerViewController"));
    if (!player) return 1;
    player->setRecords({std::make_shared<File>(URL::fileURLWithPath(path))});
    player->setCurrentIndex(0);
    player->loadViewIfNeeded();
    const bool shown =
        RunLoop::main().runUntil([&] { return player->waveformImageView->image != nullptr; }, 600);
    return shown && player->audioPlayer && player->audioPlayer->isPlaying() ? 0 : 1;
}

} // namespace

int main() {
    RunLoop::main(); // the screen lives on this thread
    const TemporaryFolder folder;
    const std::string recording = makeOneHourRecordingIn(folder.path());
    if (recording.empty()) return 1;
    registerPlayerScene();
    AudioSession::sharedInstance().setOutputFactory(nullOutputFactory());
    std::printf(
        "player: one hour recorded with the first-launch settings, opened in the player screen until its "
        "first waveform image shows\n");
    compareWithSingleThreadDecode(
        "player screen: open to first waveform", recording,
        [&] { return openUntilTheWaveformShows(recording); }, 64);
    return 0;
}
