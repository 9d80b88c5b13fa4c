#pragma once

#include "platform/audio/AVAudioRecorder.h"
#include "platform/audio/AVAudioRecorderDelegate.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/URL.h"
#include "recording/PZAudioFormat.h"
#include "recording/PZAudioQuality.h"
#include "recording/PlaybackDelegate.h"
#include "recording/RecordingDelegate.h"

#include <memory>
#include <optional>
#include <string>

// A small manager around a file recorder and a file player: it reports their progress to two delegates
// and, when a recording finishes, copies the temporary recording file into the save folder under
// currentRecordedAudioFilename. The recording screen makes one and is its recording delegate; nothing in
// the application hands it a recorder or a player or starts its progress timer, so it stays idle unless
// someone drives it.
//
// Protocol: main thread only; hold it in a shared_ptr (the recorder and the player hold it weakly as
// their delegate).
class PZAudioManager : public AVAudioRecorderDelegate, public std::enable_shared_from_this<PZAudioManager> {
  public:
    // A recording that reaches this many seconds is stopped: in effect never.
    static constexpr double maximumRecordingDuration = 1e24;
    // A finished recording this short or shorter is not copied.
    static constexpr double shortestSavedRecording = 0.3;

    std::weak_ptr<RecordingDelegate> recordingDelegate;
    std::weak_ptr<PlaybackDelegate> playbackDelegate;
    double currentRecordingTime = 0;
    // The name the finished recording is saved under; none: it is not saved.
    std::optional<std::string> currentRecordedAudioFilename;
    PZAudioFormat recordingFormat = PZAudioFormat::m4a;
    PZAudioQuality recordingQuality = PZAudioQuality::mediumK;
    std::optional<URL> savePathURL;
    std::shared_ptr<AVAudioRecorder> recorder;
    std::shared_ptr<NSTimer> updateProgressIndicatorTimer;

    // savePathURL, else the documents folder.
    URL saveDirectoryURL() const;
    // The documents folder's "audio_temp" with the extension "AudioFileType" asks for ("CAF", "AAC",
    // "MP4", "MP3" in any case); anything else, none included, gives ".m4a".
    URL temporaryRecordingURL() const;
    // The progress timer's action while recording: reads the recorder's time and meters and tells the
    // recording delegate.
    void recordingStatusDidUpdate();
    // Copies the file into the save folder under currentRecordedAudioFilename (made through safeJoin; a
    // refused name copies nothing) and writes "new audio file recorded to " and where. Nothing happens
    // when the file cannot be read or there is no name.
    void saveRecording(const URL& temporaryFile);

    // -- the recorder --
    void audioRecorderDidFinishRecording(AVAudioRecorder& recorder, bool successfully) override;
    void audioRecorderEncodeErrorDidOccur(AVAudioRecorder& recorder, std::optional<Error> error) override;

  private:
    void stopProgressTimer();
};
