#pragma once

#include "platform/foundation/NSOperation.h"
#include "platform/foundation/Result.h"
#include "recording/ChunkArray.h"
#include "recording/Mp3Encoder.h"
#include "recording/Mp3RecordingFile.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Encodes one recording segment: takes the PCM chunks out of the chunk array in order, encodes them with
// the encoder it is given and appends the MP3 bytes to the recording file it is given, so the file gains one
// complete MP3 stream (its earlier audio stays as it was). Polls every 10 ms while the array is empty; once
// the stop flag is set it drains the array, flushes LAME, finishes the file (its header, the disk) and
// finishes.
//
// The first failure (a write fails or makes no progress, an encode or flush call fails, the file cannot be
// finished) is kept in lastError, logged once and handed to onFirstError. A failed encode call loses its
// chunk only; after a failed write the operation only drains the array, so whoever waits for it still
// returns.
//
// Protocol: set currentMp3File, recordingFile, encoder, recordQueue and onFirstError before the operation is
// queued; stopRecording from any thread; read lastError after it has finished.
class VQMp3EncodeOperation final : public NSOperation {
  public:
    void setCurrentMp3File(std::optional<std::string> path) { currentMp3File_ = std::move(path); }
    const std::optional<std::string>& currentMp3File() const { return currentMp3File_; }
    void setRecordQueue(std::shared_ptr<ChunkArray> recordQueue) { recordQueue_ = std::move(recordQueue); }
    const std::shared_ptr<ChunkArray>& recordQueue() const { return recordQueue_; }
    void setRecordingFile(std::unique_ptr<Mp3RecordingFile> file) { recordingFile_ = std::move(file); }
    void setEncoder(std::unique_ptr<Mp3Encoder> encoder) { encoder_ = std::move(encoder); }

    bool setToStopped() const { return setToStopped_.load(); }
    void setSetToStopped(bool stopped) { setToStopped_.store(stopped); }
    void stopRecording();
    // Appends a chunk to the chunk array (the recorder appends directly; this is for a feeder without one).
    void addAudioData(Data chunk);

    std::optional<Error> lastError() const;
    // Whether the segment put any frame into the file; read after the operation has finished.
    bool wroteFrames() const { return wroteFrames_.load(); }
    // Where the recording file is once the operation has finished; none when a new recording's file never
    // took its name (no frame reached it).
    const std::optional<std::string>& recordedPath() const { return recordedPath_; }
    // The file at recordedPath known by what it is; none as recordedPath, or when it could not be read.
    const std::optional<IdentifiedFile>& recordedFile() const { return recordedFile_; }
    // Runs on the operation's thread with the first failure, as soon as it happens.
    std::function<void(const Error& error)> onFirstError;

  protected:
    void main() override;

  private:
    // Keeps the first error only, with its console line.
    void recordError(Error error);

    std::atomic<bool> setToStopped_{false};
    std::atomic<bool> wroteFrames_{false};
    std::shared_ptr<ChunkArray> recordQueue_;
    std::optional<std::string> currentMp3File_;
    std::unique_ptr<Mp3RecordingFile> recordingFile_;
    std::unique_ptr<Mp3Encoder> encoder_;
    mutable std::mutex mutex_;
    std::optional<Error> lastError_;
    std::optional<std::string> recordedPath_;
    std::optional<IdentifiedFile> recordedFile_;
};
