// Opening a one-hour recording in the player screen until its first waveform image shows, against decoding
// the same recording alone with FFmpeg. The screen is the storyboard's own, loaded as the home list opens
// it: the player is made (the file opened, its length measured) and starts playing on the null output
// while the waveform is analysed off the main thread, one value per pixel column; the clock stops when the
// image lands on the main queue. The recording is made by the recorder's own encoder with the first-launch
// settings. Each run is a child process; every side runs five times and the best time counts.

#include "support/ChildProcessRun.h"
#include "support/OneHourRecording.h"
#include "platform/audio/AudioOutputFactories.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIStoryboard.h"
#include "player/PlayerScene.h"
#include "player/PlayerViewController.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int rounds = 5;

int openUntilTheWaveformShows(const std::string& path) {
    auto player = std::dynamic_pointer_cast<PlayerViewController>(
        UIStoryboard::storyboardWithName("Files")->instantiateViewControllerWithIdentifier("PlayerViewController"));
    if (!player) return 1;
    player->setRecords({std::make_shared<File>(URL::fileURLWithPath(path))});
    player->setCurrentIndex(0);
    player->loadViewIfNeeded();
    const bool shown = RunLoop::main().runUntil([&] { return player->waveformImageView->image != nullptr; }, 600);
    return shown && player->audioPlayer && player->audioPlayer->isPlaying() ? 0 : 1;
}

} // namespace

int main() {
    RunLoop::main(); // the screen lives on this thread
    const std::string folder = "/tmp/quorvane-bench-player-" + std::to_string(getpid());
    const std::string recording = makeOneHourRecordingIn(folder);
    if (recording.empty()) return 1;
    registerPlayerScene();
    AudioSession::sharedInstance().setOutputFactory(nullOutputFactory());

    const CommandRun ours =
        bestOfRounds(rounds, [&] { return runInChildProcess([&] { return openUntilTheWaveformShows(recording); }); });
    const CommandRun decodeOnly = bestOfRounds(rounds, [&] {
        return runCommand({"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-i", recording, "-f", "null", "-"},
                          "/dev/null");
    });
    std::system(("rm -rf " + folder).c_str());

    std::printf("One hour recorded with the first-launch settings, opened in the player screen until its first "
                "waveform image shows, best of %d\n",
                rounds);
    std::printf("%-44s %7.2f s %7.1f MB%s\n", "player screen: open to first waveform", ours.seconds,
                ours.peakMegabytes, ours.succeeded ? "" : "   (failed)");
    reportAgainst("ffmpeg decode only (-f null)", ours, decodeOnly);
    return ours.succeeded ? 0 : 1;
}
