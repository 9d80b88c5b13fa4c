#pragma once

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Result.h"
#include "recording/ContinuedFileBackup.h"
#include "recording/StoppedTime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What one visit to the recording screen holds besides its interface: the file being recorded (a new one,
// or an existing recording being continued), the elapsed-time clock, the saving of the finished recording
// (with a copy into iCloud while "iCloudSync" is on) and the discarding of a cancelled one. It reports
// through the four closures, always on the main thread.
//
// Protocol: main thread only. The screen sets isContRecord and contFileName, then reserveRecordingFile()
// before the recording engine starts writing, then startSession() with that path. The clock holds the
// model weakly; hold the model in a shared_ptr.
class RecordingViewModel : public std::enable_shared_from_this<RecordingViewModel> {
  public:
    RecordingViewModel() = default;
    ~RecordingViewModel();
    RecordingViewModel(const RecordingViewModel&) = delete;
    RecordingViewModel& operator=(const RecordingViewModel&) = delete;

    // The clock text ("00:00:01"), every second.
    std::function<void(const std::string& text)> onElapsedTimeChanged;
    // The recorded file's name.
    std::function<void(const std::string& name)> onFileNameChanged;
    // A save has finished (also after a failed iCloud copy).
    std::function<void()> onSaveCompleted;
    std::function<void(const std::string& message)> onError;

    bool isContRecord = false;
    // The recording being continued (full path); "" for a new one.
    std::string contFileName;
    // The file being recorded (the continued one when continuing).
    std::string fileToRecord;
    // The clock's whole seconds: the continued file's and the time recorded in this visit.
    std::int64_t secondStart = 0;
    std::shared_ptr<NSTimer> elapsedTimer;

    // The present moment as "dd_MM_yyyy_HH_mm_ss" (the caller adds ".mp3").
    static std::string makeFileName();
    // Whether a recording can be continued: a regular file (not a link) whose extension is "mp3" in any
    // case. Anything else would get an MP3 stream appended that no player reads, or is no file at all.
    static bool isContinuable(const std::string& path);

    // The file this visit records into, and ready, on the main thread, once it can be recorded. A new
    // recording: the first free of makeFileName() + ".mp3", "_1", "_2", ... in the documents folder, which
    // is only a wish: nothing is made there before frames enough are in (the engine writes unlisted until
    // then and may take a later number, told by recordedInto); ready runs at once. Continuing: contFileName,
    // which is read first on a global queue (a long file takes a while): what a continuation changes is
    // kept so a cancel can put it back, and its length; ready then gets that length in seconds (not a
    // number when it cannot be read). ready is given the path too (it may run before this returns), and
    // does not run once the model is gone.
    std::string
    reserveRecordingFile(std::function<void(const std::string& path, double continuedDuration)> ready = {});
    // The continued file's layout as reserveRecordingFile read it; none for a new recording.
    std::optional<Mp3FileLayout> continuedLayout() const {
        return backupBeforeVisit_ ? backupBeforeVisit_->layout() : std::nullopt;
    }
    // The continued file as reserveRecordingFile found it, known by what it is; none for a new recording, or
    // when it could not be read.
    std::optional<IdentifiedFile> continuedFile() const {
        return backupBeforeVisit_ ? std::optional(backupBeforeVisit_->file()) : std::nullopt;
    }
    // The engine has put frames into this file: the new recording is there (its name may differ from the
    // one wished for), and a discard removes it while its path leads to it.
    void recordedInto(const IdentifiedFile& file);
    // Begins the clock: at 0 for a new recording, when continuing at the continued file's whole seconds as
    // reserveRecordingFile found them (before the engine appended anything).
    void startSession(const std::string& path);
    // (Re)starts the clock where the recorded time stands, part-seconds included: it ticks at each whole
    // second of recorded time, so the time shown is the time recorded however often the clock stops. Like a
    // tick counter it does not count while the process is stopped (nothing is captured then): a tick that
    // fell due meanwhile counts the time up to when it was due, not the time until the process went on,
    // whether the continuation is counted before that tick runs or after it (StoppedTime).
    void startTimer();
    void stopTimer();
    // Seconds of the file at contFileName; not a number when there is none or its length cannot be read.
    // Reads the whole file: not for the main thread with a long one.
    double continuedFileDuration() const;
    // Its whole seconds; 0 when there is none or its length cannot be read.
    std::int64_t continuedFileSeconds() const;
    // Called once the engine has finished writing. A recording the engine failed to write (recordingError)
    // is reported through onError and not saved. Otherwise onSaveCompleted, after an iCloud copy while
    // "iCloudSync" is on; a file that cannot be read for the copy is reported and not counted as saved, as is
    // one another program put at the recording's name (the copy is of the file recorded into, once known).
    // The completion runs last in every case.
    void save(const std::optional<Error>& recordingError, std::function<void()> completion);
    // Stops the clock and undoes the visit's recording: a new file is removed once it is there
    // (recordedInto), never a file of that name the visit did not make (one moved away, deleted or replaced
    // meanwhile is left as it is); a continued file is put back as it was when the visit began, so its
    // earlier recording stays byte for byte (only the file that was continued, as with a new one). A
    // console line says which.
    void discard();

  private:
    void tickTimer(NSTimer& timer);
    // Takes off the recorded time what passed after a tick fell due while the process was stopped, at a
    // tick or a pause (StoppedTime).
    void leaveOutStoppedTime();
    // Schedules the tick at the next whole second of recorded time.
    void scheduleTick();
    double recordedSeconds() const;

    // The continued file as it was before this visit wrote to it; none when the visit made the file.
    std::optional<ContinuedFileBackup> backupBeforeVisit_;
    std::int64_t secondsBeforeVisit_ = 0;
    // A new recording's file, made by this visit.
    std::optional<IdentifiedFile> madeFile_;
    // Recorded while the clock ran before, and when it started running now.
    double recordedBeforeTimer_ = 0;
    std::optional<double> timerStartedAt_;
    // When the next tick falls due.
    double nextTickAt_ = 0;
    StoppedTime stoppedTime_;
};
