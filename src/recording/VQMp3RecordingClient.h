#pragma once

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Result.h"
#include "recording/ChunkArray.h"
#include "recording/Mp3FileLayout.h"
#include "recording/VQMp3EncodeOperation.h"
#include "recording/VQRecorder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The recording engine: one recorder feeding the chunk array, and one encode operation per recording
// segment draining it into the MP3 file at currentMp3File.
//
// States: idle → capturing (start) → paused (pause) → capturing (start: a new segment appends a further
// MP3 stream to the same file, in the file's own format) → idle (stop). start opens the file and the input
// before anything runs and fails, changing nothing, when either cannot be opened (or the file cannot
// safely be continued). start waits for an unfinished earlier operation; pause and stop return only when
// the operation has drained, flushed and closed the file. lastError holds the first failure of the last
// segment (none while it is sound), for the recording screen: it is published on the main queue as soon as
// it happens, with onError, and is there at the latest when pause or stop returns. When the input ends or
// fails while capturing, onInputEnded is told on the main queue with the reason.
//
// A file that is there is walked before a segment can continue it, which takes a while for a long one:
// startWhenOpen walks it on a global queue and starts capture on the main thread once it is done. A file
// of a new recording is written unlisted until it has frames enough, and then takes its name, or a free one
// beside it (Mp3RecordingFile); currentMp3File follows the name it took. A segment writes only into the
// visit's own file: the one it continues, or the one its new recording made; a new recording paused before
// it made one starts its own again, and leaves whatever another program put at the name alone.
//
// Every method runs on the main thread.
class VQMp3RecordingClient {
  public:
    // The process's client, made on first use.
    static VQMp3RecordingClient& sharedClient();

    VQMp3RecordingClient();
    ~VQMp3RecordingClient();
    VQMp3RecordingClient(const VQMp3RecordingClient&) = delete;
    VQMp3RecordingClient& operator=(const VQMp3RecordingClient&) = delete;

    // Begins a visit that records a new file, to be named path (or a free name beside it): every segment
    // goes into the file the visit's first frames made, and into no other, whatever stands at path.
    void setCurrentMp3File(std::optional<std::string> path) {
        currentMp3File_ = std::move(path);
        visitFile_.reset();
        continuesFile_ = false;
    }
    // Begins a visit that continues this file, as it was known before the visit began: the segments go into
    // it, and into no other file put at its name since.
    void continueFile(const IdentifiedFile& file) {
        currentMp3File_ = file.path();
        visitFile_ = file;
        continuesFile_ = true;
    }
    // Begins a visit that continues the file at path as the first segment finds it there (one that could
    // not be known before); nothing is made there when nothing is.
    void continueFileAt(std::string path) {
        currentMp3File_ = std::move(path);
        visitFile_.reset();
        continuesFile_ = true;
    }
    const std::optional<std::string>& currentMp3File() const { return currentMp3File_; }

    Result<void> start();
    // As start, with the file walked off the main thread: started runs on the main thread with the outcome,
    // at once when there is nothing to walk. A pause, stop or start before then cancels it (started never
    // runs, the file stays as it was, capture never starts).
    // With known, the file's layout as read before (it is read again when that no longer describes it).
    void startWhenOpen(std::function<void(Result<void>)> started,
                       std::optional<Mp3FileLayout> known = std::nullopt);
    // A startWhenOpen is walking the file.
    bool isStarting() const { return startPending_; }
    // Runs then on the main thread once no file is being read for a start (at once when none is): what
    // puts a file back must not be undone by a walk that was cancelled but is still reading it.
    void whenNoFileIsRead(std::function<void()> then);
    void pause();
    void stop();
    // Continues capture after a pause with the recorder's resumeRecording, as a new segment like start.
    Result<void> resume();

    VQRecorder& recorder() { return *recorder_; }
    void setRecorder(std::unique_ptr<VQRecorder> recorder);

    // The file this visit's segments have put frames into, or the one it continues, known by what it is;
    // none before then.
    const std::optional<IdentifiedFile>& recordedFile() const { return visitFile_; }
    std::optional<Error> lastError() const { return lastError_; }
    // Whether the last segment, once paused or stopped, put any frame into the file (an input that ended
    // before its first sample, a disk full before the first frame, or a new recording of too few frames to
    // keep, leaves it as it was).
    bool lastSegmentWroteFrames() const { return encodeOperation_ && encodeOperation_->wroteFrames(); }
    // Called on the main thread with the first failure of a segment, when lastError becomes it.
    std::function<void(const Error& error)> onError;
    // Called on the main thread when the input of the segment being captured ends, with the reason.
    std::function<void(const std::string& reason)> onInputEnded;

  private:
    enum class CaptureStart { startRecording, resumeRecording };

    // Gives the recorder the chunk array and the report of an ended input, before it holds any queue.
    void attachRecorder();
    Result<void> beginSegment(CaptureStart captureStart);
    // The visit's file at path, opened for a segment: continued when the visit has one, else made anew.
    Result<std::unique_ptr<Mp3RecordingFile>> openSegmentFile(const std::string& path,
                                                              const Mp3FileLayout* known = nullptr) const;
    // Begins the segment on a file opened for it (on any thread) from the path it was opened at.
    Result<void> beginSegment(CaptureStart captureStart, const std::string& path,
                              Result<std::unique_ptr<Mp3RecordingFile>> file);
    // Whether the visit's file (once it has one) is at path, and is the file open at opened when given;
    // fails saying what became of it.
    Result<void> visitFileStandsAt(const std::string& path, std::optional<int> opened = std::nullopt) const;
    // Ends a start that is still walking its file: its outcome is dropped.
    void cancelPendingStart();
    // Sets the held operation's stop flag, waits for it and publishes its error.
    void finishEncodeOperation();
    // Keeps the segment's first error and tells onError; later ones change nothing. Main thread.
    void publishError(const Error& error);

    std::unique_ptr<VQRecorder> recorder_;
    std::shared_ptr<ChunkArray> recordingQueue_;
    std::shared_ptr<VQMp3EncodeOperation> encodeOperation_;
    NSOperationQueue opetaionQueue_;
    std::optional<std::string> currentMp3File_;
    std::optional<IdentifiedFile> visitFile_;
    // The visit continues a file that was there before it.
    bool continuesFile_ = false;
    std::optional<Error> lastError_;
    // Counts the starts, pauses and stops, so a walk that finishes after one of them knows it is stale.
    std::uint64_t startGeneration_ = 0;
    bool startPending_ = false;
    int walksUnderWay_ = 0;
    std::vector<std::function<void()>> afterWalks_;
    // Work posted to the main queue holds this weakly and does nothing once the client is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
