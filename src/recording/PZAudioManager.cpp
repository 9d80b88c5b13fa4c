#include "recording/PZAudioManager.h"

#include "platform/audio/AudioSession.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/CaseFolding.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/SafeJoin.h"
#include "shared/DocumentsLayout.h"
#include "shared/SettingsKeys.h"

#include <algorithm>
#include <map>

URL PZAudioManager::saveDirectoryURL() const {
    return savePathURL ? *savePathURL : URL::fileURLWithPath(documentsPath(), true);
}

URL PZAudioManager::temporaryRecordingURL() const {
    static const std::map<std::string, std::string> extensions = {
        {"caf", ".caf"}, {"aac", ".aac"}, {"mp4", ".mp4"}, {"mp3", ".mp3"}};
    const auto type = NSUserDefaults::standardUserDefaults().stringForKey(SettingsKey::audioFileType);
    const auto found = type ? extensions.find(lowercased(*type)) : extensions.end();
    const std::string extension = found != extensions.end() ? found->second : ".m4a";
    return URL::fileURLWithPath(documentsPath()).URLByAppendingPathComponent("audio_temp" + extension);
}

void PZAudioManager::recordingStatusDidUpdate() {
    if (!recorder) return;
    currentRecordingTime = recorder->currentTime();
    recorder->updateMeters();
    if (auto listener = recordingDelegate.lock()) listener->recordingDidUpdate(*this);
    if (currentRecordingTime >= maximumRecordingDuration) {
        recorder->stop();
        AudioSession::sharedInstance().setActive(false);
        stopProgressTimer();
    }
}

void PZAudioManager::playbackStatusDidUpdate() {
    if (!player) return;
    const double duration = player->duration();
    // A file without length would give 0 / 0; it has played none of itself.
    const double progress = duration > 0 ? std::clamp(player->currentTime() / duration, 0.0, 1.0) : 0.0;
    if (auto listener = playbackDelegate.lock()) listener->playbackDidUpdate(*this, progress);
}

void PZAudioManager::saveRecording(const URL& temporaryFile) {
    const auto contents = readWholeFile(temporaryFile.path());
    if (!contents || !currentRecordedAudioFilename) return;
    const std::string folder = saveDirectoryURL().path();
    if (auto made = NSFileManager::defaultManager().createDirectoryAtPath(folder, true); !made) {
        consoleLog("The recording was not saved: " + made.error().localizedDescription);
        return;
    }
    const auto destination = safeJoin(folder, *currentRecordedAudioFilename);
    if (!destination) {
        consoleLog("Not a file name: " + *currentRecordedAudioFilename);
        return;
    }
    if (auto written = writeFileAtomically(*destination, *contents); !written) {
        consoleLog("The recording was not saved: " + written.error().localizedDescription);
        return;
    }
    consoleLog("new audio file recorded to " + URL::fileURLWithPath(*destination).absoluteString());
}

void PZAudioManager::audioRecorderDidFinishRecording(AVAudioRecorder&, bool) {
    stopProgressTimer();
    if (currentRecordingTime > shortestSavedRecording) saveRecording(temporaryRecordingURL());
    if (auto listener = recordingDelegate.lock()) listener->recordingDidFinish(*this);
}

void PZAudioManager::audioRecorderEncodeErrorDidOccur(AVAudioRecorder&, std::optional<Error> error) {
    if (error) consoleLog(error->localizedDescription);
}

void PZAudioManager::audioPlayerDidFinishPlaying(AVAudioPlayer&, bool successfully) {
    stopProgressTimer();
    if (auto listener = playbackDelegate.lock()) listener->playbackDidFinish(*this, successfully);
}

void PZAudioManager::stopProgressTimer() {
    if (updateProgressIndicatorTimer) updateProgressIndicatorTimer->invalidate();
    updateProgressIndicatorTimer.reset();
}
